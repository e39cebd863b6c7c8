#pragma once

#include <QObject>
#include <QString>
#include <memory>

#include "platform/activeapp/IActiveAppSource.h"

namespace q840::activeapp {

// What a KWin source needs of the program's bus link; without it (no bus) there is none.
struct BusSide {
    QString connectionName;
    QObject* object = nullptr;
    QString busName;
    QString objectPath;
    QString scriptFolder;
};

// The source of a choice (rules::ChooseSource); null for SourceKind::None and for KWin without
// a bus.
std::unique_ptr<IActiveAppSource> MakeSource(const rules::SourceChoice& choice, const BusSide& bus);

}  // namespace q840::activeapp

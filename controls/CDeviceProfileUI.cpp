/*
 * Wraps a profile list (m_list) in a widget whose combo box, name editor, menu and editor tab
 * buttons come from a layout file. Each child is found by object name on first use and cached.
 * InitProfileList loads the list, fills the combo, restores the stored selection and hides the
 * tabs the device type lacks. Every profile operation calls m_list, keeps its result in m_last and
 * mirrors the outcome in the combo and the name editor. Signals are blocked during these updates
 * so that changes made in code do not come back as user selections.
 */
#include "controls/CDeviceProfileUI.h"

#include <algorithm>

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QSignalBlocker>

#include "platform/ui/CDialogBuilder.h"

namespace q840::controls {

namespace {

// toStdString yields UTF-8, and the path is built from that narrow string.
std::filesystem::path ToPath(const QString& text) {
    return std::filesystem::path(text.toStdString());
}

QString FromPath(const std::filesystem::path& path) {
    return QString::fromStdString(path.string());
}

// Tabs each device type does without (tab numbers); the headset's own three tabs show only on
// the headset.
struct TabVisibility {
    int deviceType;
    std::array<int, 4> hidden;  // 0 ends the list
};
// Each row gives a device type followed by up to four one-based tab numbers; type 1, for example,
// hides only tab 5, which is Tab(4), "cursor_Op_tab".
constexpr TabVisibility kHiddenTabs[] = {
    {1, {5, 0, 0, 0}},                                        // keyboard: no sensitivity
    {3, {5, 3, 4, 2}},                                        // mouse pad
    {4, {5, 3, 2, 0}}, {5, {5, 3, 4, 2}}, {7, {5, 3, 4, 2}},  // headset
};
// These are one-based numbers, so they map to Tab(5), Tab(6) and Tab(7).
constexpr int kHeadsetTabs[] = {6, 7, 8};

}  // namespace

const char* const CDeviceProfileUI::kLayoutFile = "XML/CustomControlXML/DeviceProfile.xml";

const std::array<const char*, CDeviceProfileUI::kTabCount> CDeviceProfileUI::kTabNames = {
    "deng_Op_tab",       "key_Op_tab",   "macro_Op_tab",      "system_Op_tab",   "cursor_Op_tab",
    "6533_voice_Op_tab", "magic_Op_tab", "Virtual7.1_Op_tab", "otherset_Op_tab",
};

CDeviceProfileUI::CDeviceProfileUI(QWidget* parent) : QWidget(parent) {
    // A horizontal layout container: the layout's children line up in it.
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

void CDeviceProfileUI::SetAttribute(const QString& /*name*/, const QString& /*value*/) {
    // No attributes of its own; the builder handles size, padding and the rest.
}

void CDeviceProfileUI::SetPaths(const QString& userFolder, const QString& defaultProfile) {
    m_list->SetPaths(ToPath(userFolder), ToPath(defaultProfile));
}

// The QPointer clears itself when the child is destroyed, and an empty cache triggers a new
// search. The result is null when no child has that name.
template <typename T>
T* CDeviceProfileUI::Child(QPointer<T>& cache, const char* name) const {
    if (cache.isNull()) {
        cache = findChild<T*>(QLatin1String(name));
    }
    return cache.data();
}

QComboBox* CDeviceProfileUI::Combo() const {
    return Child(m_combo, "device_profile_combo");
}

QLineEdit* CDeviceProfileUI::NameEdit() const {
    return Child(m_nameEdit, "device_profile_name_edit");
}

QWidget* CDeviceProfileUI::Menu() const {
    return Child(m_menu, "profile_menu_layout");
}

// There is no range check, so `index` must lie in 0..kTabCount-1.
QAbstractButton* CDeviceProfileUI::Tab(int index) const {
    return Child(m_tabs[size_t(index)], kTabNames[size_t(index)]);
}

// Returns 1 when Init reports that it wrote, else 0; the stored selection is restored without a
// notification.
int CDeviceProfileUI::InitProfileList() {
    const bool written = m_list->Init();
    m_list->AdoptUnlistedProfiles();
    FillCombo();
    SelectProfile(m_list->StoredSelection(), false);
    ShowTabsOfDeviceType();
    return written ? 1 : 0;
}

void CDeviceProfileUI::FillCombo() {
    QComboBox* combo = Combo();
    if (combo == nullptr) {
        return;
    }
    // The previous index is kept but clamped to the new count: index 4 with three rows becomes 2,
    // and an empty list leaves -1. dui_previndex records the row now shown.
    const QSignalBlocker blocker(combo);
    const int selected = combo->currentIndex();
    combo->clear();
    for (const profile::ProfileEntry& entry : m_list->Entries()) {
        const QString name = QString::fromStdString(entry.name);
        combo->addItem(name, name);
        const int row = combo->count() - 1;
        combo->setItemData(row, name, Qt::ToolTipRole);
        combo->setItemData(row, QSize(0, kItemHeight), Qt::SizeHintRole);
    }
    combo->setCurrentIndex(std::min(selected, combo->count() - 1));
    combo->setProperty("dui_previndex", combo->currentIndex());
}

// Rules only hide tabs; the headset's three tabs are the only ones this method makes visible.
void CDeviceProfileUI::ShowTabsOfDeviceType() {
    const int type = m_list->GetDeviceType();
    for (const TabVisibility& rule : kHiddenTabs) {
        if (rule.deviceType != type) {
            continue;
        }
        for (const int tab : rule.hidden) {
            if (tab > 0 && Tab(tab - 1) != nullptr) {
                Tab(tab - 1)->setVisible(false);
            }
        }
    }
    if (type == profile::kHeadsetDeviceType) {
        for (const int tab : kHeadsetTabs) {
            if (Tab(tab - 1) != nullptr) {
                Tab(tab - 1)->setVisible(true);
            }
        }
    }
}

// An out-of-range index is ignored. A notification, when asked for, carries the new index and the
// row shown before.
void CDeviceProfileUI::SelectProfile(int index, bool notify) {
    if (index < 0 || index >= m_list->Count()) {
        return;
    }
    if (QComboBox* combo = Combo()) {
        const int previous = combo->currentIndex();
        {
            const QSignalBlocker blocker(combo);
            combo->setCurrentIndex(index);
            combo->setProperty("dui_previndex", index);
        }
        combo->setFocus();
        if (notify) {
            NotifyFrom(combo, ui::notify::kItemSelect, quint64(index), previous);
        }
    }
    SetNameEditText(QString::fromStdString(m_list->Entries()[size_t(index)].name));
    m_last = m_list->Select(index);
    const int current = m_list->StoredSelection();
    // When Select could not write and the stored selection stayed elsewhere, for example still 0
    // after asking for 2, the combo and the name editor go back to the stored row.
    if (m_last == profile::ProfileResult::WriteFailed && current != index) {
        if (QComboBox* combo = Combo()) {
            const QSignalBlocker blocker(combo);
            combo->setCurrentIndex(current);
            combo->setProperty("dui_previndex", current);
        }
        SetNameEditText(QString::fromStdString(m_list->Entries()[size_t(current)].name));
    }
}

int CDeviceProfileUI::GetSelectedIndex() const {
    QComboBox* combo = Combo();
    return combo != nullptr ? combo->currentIndex() : -1;
}

QString CDeviceProfileUI::GetCurrentProfileId() const {
    return QString::fromStdString(m_list->CurrentId());
}

QString CDeviceProfileUI::GetProfileFilePath(int index) const {
    return FromPath(m_list->ProfileFilePath(index));
}

QString CDeviceProfileUI::GetNameEditText() const {
    QLineEdit* edit = NameEdit();
    return edit != nullptr ? edit->text() : QString();
}

void CDeviceProfileUI::SetNameEditText(const QString& text) {
    if (QLineEdit* edit = NameEdit()) {
        edit->setText(text);
        edit->setCursorPosition(0);
    }
}

void CDeviceProfileUI::ShowProfileMenu(bool show) {
    if (QWidget* menu = Menu()) {
        menu->setVisible(show);
    }
    // The menu takes the place of the editor tabs while it is open rather than pushing the
    // editor down: the page needs no more height with it than without, so the window keeps its
    // size and the picture beside stays level with the editor.
    if (auto* tabs = findChild<QWidget*>(QStringLiteral("mouse_tab_bar"))) {
        tabs->setVisible(!show);
    }
}

bool CDeviceProfileUI::IsProfileMenuVisible() const {
    QWidget* menu = Menu();
    return menu != nullptr && !menu->isHidden();
}

// `tab` is one-based, so 0 or any number past kTabCount leaves every option unchecked.
void CDeviceProfileUI::SelectEditorTab(int tab) {
    for (int i = 0; i < kTabCount; ++i) {
        QAbstractButton* option = Tab(i);
        if (option == nullptr) {
            continue;
        }
        // An exclusive group keeps one option checked; clearing them all needs it lifted.
        QButtonGroup* group = option->group();
        const bool exclusive = group != nullptr && group->exclusive();
        if (exclusive) {
            group->setExclusive(false);
        }
        {
            const QSignalBlocker blocker(option);
            option->setChecked(i + 1 == tab);
        }
        if (exclusive) {
            group->setExclusive(true);
        }
    }
}

// The combo is refilled only on Done (returns 0); the limit returns 1 and any other result returns
// -1.
int CDeviceProfileUI::Appended(profile::ProfileResult result) {
    m_last = result;
    switch (result) {
        case profile::ProfileResult::Done:
            FillCombo();
            return 0;
        case profile::ProfileResult::LimitReached:
            return 1;
        default:
            return -1;
    }
}

int CDeviceProfileUI::NewProfile() {
    return Appended(m_list->New());
}

int CDeviceProfileUI::CopyProfile(int index) {
    // A negative index copies the profile shown in the combo.
    return Appended(m_list->Copy(index < 0 ? GetSelectedIndex() : index));
}

int CDeviceProfileUI::ImportProfile(const QString& path) {
    return Appended(m_list->Import(ToPath(path)));
}

int CDeviceProfileUI::ExportProfile(const QString& path) {
    m_last = m_list->Export(GetSelectedIndex(), ToPath(path));
    return m_last == profile::ProfileResult::Done ? 0 : -1;
}

// On failure the combo and the editor are untouched and -1 is returned; `newSelection` gets the
// list's own next index.
int CDeviceProfileUI::DeleteProfile(int* newSelection, int index) {
    const int selected = GetSelectedIndex();
    const int deleted = index < 0 ? selected : index;
    int next = 0;
    m_last = m_list->Delete(deleted, &next);
    if (m_last != profile::ProfileResult::Done) {
        return -1;
    }
    // The list shows the profile it showed, one up when it came after the deleted one.
    const int shown = deleted == selected ? next : selected > deleted ? selected - 1 : selected;
    if (QComboBox* combo = Combo()) {
        const QSignalBlocker blocker(combo);
        combo->setCurrentIndex(shown);
    }
    FillCombo();
    // The max keeps an empty combo's -1 from indexing the entries.
    SetNameEditText(QString::fromStdString(m_list->Entries()[size_t(std::max(shown, 0))].name));
    if (newSelection != nullptr) {
        *newSelection = next;
    }
    return 0;
}

// Returns 1 when renamed, 0 when the name is in use, 2 when it is blank and -1 on other failures.
// The combo row changes only on success, and the name editor only when the renamed profile is the
// one shown.
int CDeviceProfileUI::RenameProfile(const QString& name, int index) {
    const int shown = GetSelectedIndex();
    const int selected = index < 0 ? shown : index;
    m_last = m_list->Rename(selected, name.toStdString());
    switch (m_last) {
        case profile::ProfileResult::Done:
            break;
        case profile::ProfileResult::NameInUse:
            return 0;
        case profile::ProfileResult::BlankName:
            return 2;
        default:
            return -1;
    }
    if (QComboBox* combo = Combo()) {
        combo->setItemText(selected, name);
        combo->setItemData(selected, name, Qt::UserRole);
        combo->setItemData(selected, name, Qt::ToolTipRole);
    }
    if (selected == shown) {
        SetNameEditText(name);
    }
    return 1;
}

// Resets the profile shown in the combo; the list and the combo are not refilled.
int CDeviceProfileUI::ResetProfile() {
    m_last = m_list->Reset(GetSelectedIndex());
    return m_last == profile::ProfileResult::Done ? 0 : -1;
}

}  // namespace q840::controls

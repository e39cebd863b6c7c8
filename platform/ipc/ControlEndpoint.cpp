/*
 * Serves the D-Bus control interface by turning each incoming call into one call of an
 * IControlHandler. Each slot first checks the message's argument signature and, where it takes
 * words, their count and UTF-8 byte length; Serve then runs the handler call under a busy flag
 * that refuses a second call arriving meanwhile. Errors go back through Reply as delayed error
 * replies, and successes go back as the slot's return value. Refresh compares the handler's State
 * with the copy last announced, on a one-second timer and after each successful call, and sends
 * device signals and PropertiesChanged for the differences.
 */
#include "platform/ipc/ControlEndpoint.h"

#include <QDBusConnection>
#include <QVariantMap>
#include <algorithm>

#include "core/base/ControlInterface.h"
#include "platform/ipc/CBusLink.h"

namespace q840::ipc {

namespace {

// Turns the control:: names, plain char constants, into QStrings for error names and messages.
QString Latin1(const char* text) {
    return QString::fromLatin1(text);
}

}  // namespace

// The adaptor is created with the exported object as its QObject parent, so it lives and dies with
// that object; without an exported object nothing is attached and the caller gets null.
ControlEndpoint* ControlEndpoint::Attach(CBusLink& link, IControlHandler* handler) {
    QObject* object = link.ExportedObject();
    if (object == nullptr) {
        return nullptr;
    }
    return new ControlEndpoint(object, link.ConnectionName(), handler);
}

ControlEndpoint::ControlEndpoint(QObject* object, const QString& connectionName,
                                 IControlHandler* handler)
    : QDBusAbstractAdaptor(object), m_connectionName(connectionName), m_handler(handler) {
    // The first state is taken as already announced, so the first Refresh signals only what
    // changes after attaching, not every device and property.
    if (m_handler != nullptr) {
        m_state = m_handler->CurrentState();
    }
    // Polls the handler, so a change made outside a control call (a device plugged in, a new
    // battery reading) is announced within about kWatchIntervalMs, 1000 ms.
    m_watch.setInterval(kWatchIntervalMs);
    connect(&m_watch, &QTimer::timeout, this, &ControlEndpoint::Refresh);
    m_watch.start();
}

void ControlEndpoint::Reply(const QDBusMessage& message, const QString& error,
                            const QString& text) {
    // Marking the reply delayed makes QtDBus drop the slot's return value, so the caller gets only
    // the error sent here on the adaptor's named connection.
    message.setDelayedReply(true);
    QDBusConnection(m_connectionName).send(message.createErrorReply(error, text));
}

bool ControlEndpoint::RefuseOtherSignature(const QDBusMessage& message, const char* signature) {
    // QtDBus hands a call to a slot that takes the message whatever further arguments it
    // carries; those are refused as any other wrong argument types are.
    if (message.signature() == QLatin1String(signature)) {
        return false;
    }
    // For example, a call to ReadInfo carrying one string arrives with signature "s" where "" is
    // expected; it is answered UnknownMethod with "ReadInfo takes the arguments "" not "s"", and
    // the slot returns without running the handler.
    Reply(message, QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"),
          QStringLiteral("%1 takes the arguments \"%2\", not \"%3\"")
              .arg(message.member(), Latin1(signature), message.signature()));
    return true;
}

template <typename Call>
QString ControlEndpoint::Serve(const QDBusMessage& message, const char* signature, Call call) {
    // Refusals come in this order: wrong arguments, then no handler (after DetachHandler), then
    // busy; the handler runs only when all three pass.
    if (RefuseOtherSignature(message, signature)) {
        return {};
    }
    if (m_handler == nullptr) {
        Reply(message, Latin1(control::kErrorNoDevice), QStringLiteral("the program is ending"));
        return {};
    }
    // m_busy is held around the handler call; if the handler spins a nested event loop, another
    // call delivered then lands here and gets the busy error instead of re-entering the handler.
    if (m_busy) {
        Reply(message, Latin1(control::kErrorBusy),
              QStringLiteral("the program is busy with another request: try again"));
        return {};
    }
    m_busy = true;
    const IControlHandler::Answer answer = call();
    m_busy = false;
    // An answer with an error name becomes a D-Bus error, and its text is not returned as a reply.
    if (!answer.error.isEmpty()) {
        Reply(message, answer.error, answer.text);
        return {};
    }
    // A change the call made shows in the properties at once.
    Refresh();
    // The empty strings returned above go nowhere, since those calls were already given a delayed
    // error reply.
    return answer.text;
}

QString ControlEndpoint::GetDevices(const QDBusMessage& message) {
    return Serve(message, "", [this] { return m_handler->GetDevices(); });
}

QString ControlEndpoint::ReadInfo(const QDBusMessage& message) {
    return Serve(message, "", [this] { return m_handler->ReadInfo(); });
}

QString ControlEndpoint::ReadSettings(const QDBusMessage& message) {
    return Serve(message, "", [this] { return m_handler->ReadSettings(); });
}

QString ControlEndpoint::ReadBattery(const QDBusMessage& message) {
    return Serve(message, "", [this] { return m_handler->ReadBattery(); });
}

// The shape is checked here before Serve; Serve repeats the signature check, which then passes.
// Length counts UTF-8 bytes, so a word of non-ASCII letters reaches the limit in fewer characters.
QString ControlEndpoint::ReadDevice(const QStringList& words, const QDBusMessage& message) {
    if (RefuseOtherSignature(message, "as")) {
        return {};
    }
    const bool tooLong = std::any_of(words.begin(), words.end(), [](const QString& w) {
        return w.toUtf8().size() > control::kMaxWordBytes;
    });
    // Exactly two words are needed, for example ["pad", "battery"]; whether they name a real
    // device and reading is for the handler to judge.
    if (words.size() != 2 || tooLong) {
        Reply(message, Latin1(control::kErrorUsage),
              QStringLiteral("ReadDevice takes two words: pad or headset, then info, settings or "
                             "battery"));
        return {};
    }
    return Serve(message, "as", [&] { return m_handler->ReadDevice(words); });
}

QString ControlEndpoint::SetSettings(const QStringList& words, const QDBusMessage& message) {
    if (RefuseOtherSignature(message, "as")) {
        return {};
    }
    // Bounds first: no setting takes more words than these, and no value is longer.
    const bool tooLong = std::any_of(words.begin(), words.end(), [](const QString& w) {
        return w.toUtf8().size() > control::kMaxWordBytes;
    });
    // For example, ["dpi"] passes here with one word; an empty list, or one of more than
    // kMaxSetWords words, is refused with a usage text naming both bounds.
    if (words.isEmpty() || words.size() > control::kMaxSetWords || tooLong) {
        Reply(message, Latin1(control::kErrorUsage),
              QStringLiteral("SetSettings takes 1 to %1 words of at most %2 bytes: SETTING "
                             "VALUE... as for q840ctl set")
                  .arg(control::kMaxSetWords)
                  .arg(control::kMaxWordBytes));
        return {};
    }
    return Serve(message, "as", [&] { return m_handler->SetSettings(words); });
}

// current starts at -1 so a refused or failed call leaves no stale index, and names is filled only
// when the handler runs; on an error the delayed reply makes both outputs unused.
QStringList ControlEndpoint::ListProfiles(const QDBusMessage& message, int& current) {
    QStringList names;
    current = -1;
    Serve(message, "", [&] { return m_handler->ListProfiles(&names, &current); });
    return names;
}

// Only the "u" signature is checked here; whether the index is in range is for the handler to
// decide.
QString ControlEndpoint::SwitchProfile(uint index, const QDBusMessage& message) {
    return Serve(message, "u", [&] { return m_handler->SwitchProfile(index); });
}

QString ControlEndpoint::ListRules(const QDBusMessage& message) {
    return Serve(message, "", [this] { return m_handler->ListRules(); });
}

// A rule's words: at most an application and a profile, each no longer than a value of
// SetSettings.
bool ControlEndpoint::RefuseRuleWords(const QStringList& words, int count,
                                      const QDBusMessage& message) {
    // Rule words are measured against kMaxRuleWordBytes, not the kMaxWordBytes of SetSettings.
    const bool tooLong = std::any_of(words.begin(), words.end(), [](const QString& w) {
        return w.toUtf8().size() > control::kMaxRuleWordBytes;
    });
    // The count must match exactly: AddRule with ["app"] (one word where count is 2) is answered
    // "AddRule takes 2 words of at most … bytes, as q840ctl rule add APPLICATION PROFILE".
    if (words.size() == count && !tooLong) {
        return false;
    }
    Reply(message, Latin1(control::kErrorUsage),
          QStringLiteral("%1 takes %2 words of at most %3 bytes, as q840ctl rule %4")
              .arg(message.member())
              .arg(count)
              .arg(control::kMaxRuleWordBytes)
              .arg(count == 2 ? QStringLiteral("add APPLICATION PROFILE")
                              : QStringLiteral("remove APPLICATION")));
    return true;
}

QString ControlEndpoint::AddRule(const QStringList& words, const QDBusMessage& message) {
    if (RefuseOtherSignature(message, "as") || RefuseRuleWords(words, 2, message)) {
        return {};
    }
    return Serve(message, "as", [&] { return m_handler->AddRule(words); });
}

QString ControlEndpoint::RemoveRule(const QStringList& words, const QDBusMessage& message) {
    if (RefuseOtherSignature(message, "as") || RefuseRuleWords(words, 1, message)) {
        return {};
    }
    return Serve(message, "as", [&] { return m_handler->RemoveRule(words); });
}

// Checks a range of word counts, not one fixed count: SetButton with ["3"] falls below least 2 and
// is answered "SetButton takes 2 to 8 words of at most … bytes, as q840ctl button N FUNCTION".
bool ControlEndpoint::RefuseWords(const QStringList& words, int least, int most, int maxBytes,
                                  const char* usage, const QDBusMessage& message) {
    const bool tooLong = std::any_of(
        words.begin(), words.end(), [&](const QString& w) { return w.toUtf8().size() > maxBytes; });
    if (words.size() >= least && words.size() <= most && !tooLong) {
        return false;
    }
    Reply(message, Latin1(control::kErrorUsage),
          QStringLiteral("%1 takes %2 to %3 words of at most %4 bytes, as q840ctl %5")
              .arg(message.member())
              .arg(least)
              .arg(most)
              .arg(maxBytes)
              .arg(Latin1(usage)));
    return true;
}

QString ControlEndpoint::ChangeProfile(const QStringList& words, const QDBusMessage& message) {
    if (RefuseOtherSignature(message, "as") ||
        RefuseWords(words, 1, 3, control::kMaxRuleWordBytes, "profile new|copy|rename|delete ...",
                    message)) {
        return {};
    }
    return Serve(message, "as", [&] { return m_handler->ChangeProfile(words); });
}

QString ControlEndpoint::SetButton(const QStringList& words, const QDBusMessage& message) {
    if (RefuseOtherSignature(message, "as") ||
        RefuseWords(words, 2, 8, control::kMaxRuleWordBytes, "button N FUNCTION", message)) {
        return {};
    }
    return Serve(message, "as", [&] { return m_handler->SetButton(words); });
}

// Takes exactly one word, the macro file's path, which may be up to kMaxPathBytes long rather than
// the rule-word limit.
QString ControlEndpoint::ImportMacro(const QStringList& words, const QDBusMessage& message) {
    if (RefuseOtherSignature(message, "as") ||
        RefuseWords(words, 1, 1, control::kMaxPathBytes, "macro import FILE", message)) {
        return {};
    }
    return Serve(message, "as", [&] { return m_handler->ImportMacro(words); });
}

void ControlEndpoint::Refresh() {
    // After DetachHandler nothing is polled or announced, and the properties keep their last
    // values.
    if (m_handler == nullptr) {
        return;
    }
    const IControlHandler::State now = m_handler->CurrentState();
    QVariantMap changed;
    if (now.activeProfile != m_state.activeProfile) {
        changed.insert(QStringLiteral("ActiveProfile"), now.activeProfile);
    }
    if (now.activeProfileName != m_state.activeProfileName) {
        changed.insert(QStringLiteral("ActiveProfileName"), now.activeProfileName);
    }
    if (now.batteryLevel != m_state.batteryLevel) {
        changed.insert(QStringLiteral("BatteryLevel"), now.batteryLevel);
    }
    // gone(from, in) lists the (kind, path) pairs of from that are absent from in, keeping from's
    // order.
    const auto gone = [](const auto& from, const auto& in) {
        std::vector<std::pair<QString, QString>> result;
        for (const auto& d : from) {
            if (std::find(in.begin(), in.end(), d) == in.end()) {
                result.push_back(d);
            }
        }
        return result;
    };
    // For example, old devices {A, B} and new {B, C} give left = {A} and arrived = {C}; B is
    // unchanged and not signalled.
    const auto left = gone(m_state.devices, now.devices);
    const auto arrived = gone(now.devices, m_state.devices);
    // The state is stored before signalling, so a listener that reads the properties in answer to
    // a signal sees the new values.
    m_state = now;
    for (const auto& d : left) {
        emit DeviceLeft(d.first, d.second);
    }
    for (const auto& d : arrived) {
        emit DeviceArrived(d.first, d.second);
    }
    // The standard PropertiesChanged signal carries the interface name, a map of changed
    // properties with their new values, and an empty list of invalidated ones; when nothing
    // changed, none is sent. For example, a battery going from 80 to 75 alone sends
    // {"BatteryLevel": 75}.
    if (!changed.isEmpty()) {
        QDBusMessage signal = QDBusMessage::createSignal(
            Latin1(control::kObjectPath), QStringLiteral("org.freedesktop.DBus.Properties"),
            QStringLiteral("PropertiesChanged"));
        signal << Latin1(control::kInterface) << changed << QStringList();
        QDBusConnection(m_connectionName).send(signal);
    }
}

}  // namespace q840::ipc

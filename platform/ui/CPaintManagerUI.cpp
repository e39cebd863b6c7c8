/*
 * Ties widgets built from layouts to a list of INotifyUI receivers by turning widget signals and
 * focus and key events into named TNotifyUI messages. AttachRoot and AttachControl mark widgets
 * with a property that points at the manager, so FromControl can find it by walking up the
 * parents. AttachControl wires signals according to the widget's kind, and the event filter
 * commits line edits on Enter or focus-out. The manager also owns timers keyed by (control, id),
 * exclusive option groups keyed by name, and the DPI at which ApplyScale re-derives sizes,
 * margins, fonts and styles from the builder's dui_ properties. Instance and resource paths are
 * process-wide statics shared by every manager.
 */
#include "platform/ui/CPaintManagerUI.h"

#include "platform/ui/CDialogBuilder.h"
#include "platform/ui/CResourceManager.h"
#include "platform/ui/FieldNote.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QSlider>
#include <QTimer>
#include <QWidget>

namespace q840::ui {

namespace {
QString g_instancePath;
QString g_resourcePath;
const char* const kManagerProperty = "dui_paintmanager";
// The text a field showed after Enter committed it; its focus-out then has nothing to commit.
const char* const kCommittedText = "dui_committedtext";

// Returns the fallback when the property is missing or not an integer; for example, an unset
// "dui_childpadding" gives -1, which callers read as "not given".
int IntProperty(const QWidget* control, const char* name, int fallback = -1) {
    const QVariant value = control->property(name);
    bool ok = false;
    const int result = value.toInt(&ok);
    return value.isValid() && ok ? result : fallback;
}

// "10, 5,10,5" gives {10,5,10,5}; any count of comma parts other than four gives an empty vector,
// and a non-numeric part becomes 0.
QVector<int> RectProperty(const QWidget* control, const char* name) {
    QVector<int> values;
    const QStringList parts = control->property(name).toString().split(',');
    if (parts.size() == 4) {
        for (const QString& p : parts) {
            values << p.trimmed().toInt();
        }
    }
    return values;
}
}  // namespace

CPaintManagerUI::CPaintManagerUI(QObject* parent) : QObject(parent) {}

CPaintManagerUI::~CPaintManagerUI() = default;

void CPaintManagerUI::SetInstancePath(const QString& path) {
    g_instancePath = path;
}
QString CPaintManagerUI::GetInstancePath() {
    return g_instancePath;
}
void CPaintManagerUI::SetResourcePath(const QString& path) {
    g_resourcePath = path;
}
QString CPaintManagerUI::GetResourcePath() {
    return g_resourcePath;
}

// A null root clears the manager, and FindControl and FindControlsByPrefix then find nothing.
void CPaintManagerUI::AttachRoot(QWidget* root) {
    m_root = root;
    if (root != nullptr) {
        root->setProperty(kManagerProperty, QVariant::fromValue<QObject*>(this));
    }
}

QWidget* CPaintManagerUI::FindControl(const QString& name) const {
    if (!m_root || name.isEmpty()) {
        return nullptr;
    }
    // findChild searches only descendants, so the root's own name is checked first.
    if (m_root->objectName() == name) {
        return m_root;
    }
    return m_root->findChild<QWidget*>(name);
}

QVector<QWidget*> CPaintManagerUI::FindControlsByPrefix(const QString& prefix) const {
    QVector<QWidget*> result;
    if (!m_root) {
        return result;
    }
    // An empty prefix matches every widget under the root, the root included.
    if (m_root->objectName().startsWith(prefix)) {
        result << m_root;
    }
    for (QWidget* child : m_root->findChildren<QWidget*>()) {
        if (child->objectName().startsWith(prefix)) {
            result << child;
        }
    }
    return result;
}

void CPaintManagerUI::AddNotifier(INotifyUI* notifier) {
    // Duplicates are ignored, so each notifier gets a message once per SendNotify.
    if (notifier != nullptr && !m_notifiers.contains(notifier)) {
        m_notifiers << notifier;
    }
}

void CPaintManagerUI::RemoveNotifier(INotifyUI* notifier) {
    m_notifiers.removeAll(notifier);
}

void CPaintManagerUI::SendNotify(QWidget* sender, const QString& type, quint64 wParam,
                                 qint64 lParam) {
    TNotifyUI msg;
    msg.sType = type;
    msg.pSender = sender;
    msg.wParam = wParam;
    msg.lParam = lParam;
    SendNotify(msg);
}

void CPaintManagerUI::SendNotify(TNotifyUI& msg) {
    // A notifier may remove itself (or close the window) while handling; iterate over a copy.
    const QVector<INotifyUI*> notifiers = m_notifiers;
    for (INotifyUI* notifier : notifiers) {
        // This skips notifiers that an earlier notifier removed during the same dispatch.
        if (m_notifiers.contains(notifier)) {
            notifier->Notify(msg);
        }
    }
}

CPaintManagerUI* CPaintManagerUI::FromControl(const QWidget* control) {
    // The nearest marked widget wins, starting with the control itself; this gives null when the
    // property holds an object that is not a CPaintManagerUI.
    for (const QWidget* w = control; w != nullptr; w = w->parentWidget()) {
        const QVariant value = w->property(kManagerProperty);
        if (value.isValid()) {
            return qobject_cast<CPaintManagerUI*>(value.value<QObject*>());
        }
    }
    return nullptr;
}

void CPaintManagerUI::AttachControl(QWidget* control) {
    control->setProperty(kManagerProperty, QVariant::fromValue<QObject*>(this));
    QPointer<QWidget> guard(control);

    if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        // The check state is recorded before a click toggles it. clicked then sends
        // "selectchanged" only if the state really changed; clicking an already-checked option in
        // an exclusive group sends only the click.
        connect(button, &QAbstractButton::pressed, this,
                [button] { button->setProperty("dui_waschecked", button->isChecked()); });
        connect(button, &QAbstractButton::clicked, this, [this, button](bool checked) {
            // The click notifier may delete the button, so the guard is checked before the button
            // is touched again.
            QPointer<QAbstractButton> alive(button);
            SendNotify(button, notify::kClick);
            if (alive && button->isCheckable() &&
                button->property("dui_waschecked").toBool() != checked) {
                SendNotify(button, notify::kSelectChanged, checked ? 1 : 0);
            }
        });
    } else if (auto* slider = qobject_cast<QSlider*>(control)) {
        // Only user actions (mouse, keyboard, wheel) trigger actions; setValue does not.
        connect(slider, &QSlider::actionTriggered, this,
                [slider](int) { slider->setProperty("dui_useraction", true); });
        connect(slider, &QSlider::valueChanged, this, [this, slider](int value) {
            if (!slider->property("dui_useraction").toBool()) {
                return;
            }
            slider->setProperty("dui_useraction", false);
            SendNotify(slider,
                       slider->isSliderDown() ? notify::kMoveValueChanged : notify::kValueChanged,
                       static_cast<quint64>(value));
        });
        connect(slider, &QSlider::sliderReleased, this, [this, slider] {
            SendNotify(slider, notify::kValueChanged, static_cast<quint64>(slider->value()));
        });
    } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
        // dui_previndex is the index last chosen by the user, and it goes out as lParam of
        // "itemselect". Each index change, programmatic ones included, copies it into
        // dui_lastindex.
        combo->setProperty("dui_previndex", combo->currentIndex());
        connect(combo, &QComboBox::currentIndexChanged, this, [combo](int) {
            combo->setProperty("dui_lastindex", combo->property("dui_previndex"));
        });
        connect(combo, &QComboBox::activated, this, [this, combo](int index) {
            const int previous = combo->property("dui_previndex").toInt();
            combo->setProperty("dui_previndex", index);
            SendNotify(combo, notify::kItemSelect, static_cast<quint64>(index), previous);
        });
        // The filter gives combo boxes "setfocus" and "killfocus" notifications.
        combo->installEventFilter(this);
    } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        connect(edit, &QLineEdit::textEdited, this, [this, edit] {
            // User typing clears the Enter marker, so the next focus-out commits again.
            edit->setProperty(kCommittedText, QVariant());
            SendNotify(edit, notify::kTextChanged);
        });
        connect(edit, &QLineEdit::returnPressed, this,
                [this, edit] { SendNotify(edit, notify::kReturn); });
        edit->installEventFilter(this);
    } else if (auto* list = qobject_cast<QListWidget*>(control)) {
        // One click sends "itemselect" and then "itemclick", both carrying the row.
        connect(list, &QListWidget::itemClicked, this, [this, list](QListWidgetItem* item) {
            const int row = list->row(item);
            SendNotify(list, notify::kItemSelect, static_cast<quint64>(row));
            SendNotify(list, notify::kItemClick, static_cast<quint64>(row));
        });
        connect(list, &QListWidget::itemActivated, this, [this, list](QListWidgetItem* item) {
            SendNotify(list, notify::kItemActivate, static_cast<quint64>(list->row(item)));
        });
    }
}

// Enter always notifies. A focus-out after Enter is skipped while the shown text equals what Enter
// left: type 50, press Enter, then tab away, and only one "killfocus" goes out.
void CPaintManagerUI::CommitEdit(QLineEdit* edit, bool enter) {
    const QString typed = edit->text();
    const QVariant committed = edit->property(kCommittedText);
    edit->setProperty(kCommittedText, QVariant());
    if (!enter && committed.isValid() && committed.toString() == typed) {
        return;  // taken on Enter and not typed in since: nothing new to commit
    }
    // Enter commits like leaving the field: the owners take a typed value on "killfocus".
    QPointer<QLineEdit> alive(edit);
    // A notifier may delete the field while handling this message, so the guard is checked before
    // the field is used again.
    SendNotify(edit, notify::kKillFocus);
    if (!alive) {
        return;
    }
    // The owner showed another number than the one typed: it took the value in to its range.
    if (const QString number = TakenInNumber(typed, edit->text()); !number.isEmpty()) {
        QString note =
            CResourceManager::GetInstance().GetText(QStringLiteral("field_taken_in_note"));
        if (note.isEmpty()) {
            note = QStringLiteral("Set to %1, the nearest value allowed");
        }
        ShowFieldNote(edit, note.arg(number));
    }
    if (enter) {
        // The text is stored after the owner's change, so a focus-out that compares it against the
        // shown text finds nothing new.
        edit->setProperty(kCommittedText, edit->text());
    }
}

// Always returns false, so events are only watched, never swallowed. A line edit's focus-out
// returns early because CommitEdit already sent "killfocus"; its focus-in still falls through to
// "setfocus".
bool CPaintManagerUI::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        auto* edit = qobject_cast<QLineEdit*>(watched);
        if (edit != nullptr && !edit->isReadOnly() &&
            (key == Qt::Key_Return || key == Qt::Key_Enter)) {
            CommitEdit(edit, true);
        }
        return false;
    }
    if (event->type() == QEvent::FocusOut) {
        if (auto* edit = qobject_cast<QLineEdit*>(watched)) {
            CommitEdit(edit, false);
            return false;
        }
    }
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
        if (auto* control = qobject_cast<QWidget*>(watched)) {
            SendNotify(control,
                       event->type() == QEvent::FocusIn ? notify::kSetFocus : notify::kKillFocus);
        }
    }
    return false;
}

bool CPaintManagerUI::SetTimer(QWidget* control, int id, int elapseMs) {
    if (control == nullptr || elapseMs < 0) {
        return false;
    }
    // Calling SetTimer again with the same control and id restarts that timer with the new
    // interval instead of adding another. A 0 interval fires on each pass of the event loop, and a
    // negative one is refused.
    const auto key = qMakePair(control, id);
    QTimer* timer = m_timers.value(key, nullptr);
    if (timer == nullptr) {
        timer = new QTimer(this);
        m_timers.insert(key, timer);
        QPointer<QWidget> guard(control);
        connect(timer, &QTimer::timeout, this, [this, guard, id] {
            // The guard stops a timeout that runs after the control is gone from notifying with a
            // dangling sender.
            if (guard) {
                SendNotify(guard, notify::kTimer, static_cast<quint64>(id));
            }
        });
        // The raw pointer is only compared as a key, never dereferenced. Several ids on one
        // control each connect this, and repeated KillTimers calls find nothing more.
        connect(control, &QObject::destroyed, this, [this, control] { KillTimers(control); });
    }
    timer->start(elapseMs);
    return true;
}

bool CPaintManagerUI::KillTimer(QWidget* control, int id) {
    // take removes the entry, so a second KillTimer for the same key returns false. deleteLater
    // allows this call from the timer's own timeout notification.
    QTimer* timer = m_timers.take(qMakePair(control, id));
    if (timer == nullptr) {
        return false;
    }
    timer->stop();
    timer->deleteLater();
    return true;
}

void CPaintManagerUI::KillTimers(QWidget* control) {
    for (auto it = m_timers.begin(); it != m_timers.end();) {
        if (it.key().first == control) {
            it.value()->stop();
            it.value()->deleteLater();
            it = m_timers.erase(it);
        } else {
            ++it;
        }
    }
}

void CPaintManagerUI::AddOptionGroup(const QString& group, QAbstractButton* option) {
    // The first use of a name inserts null, and the group is then created once, owned by the
    // manager. An option is made checkable, and exclusivity unchecks the others when one is
    // checked.
    QButtonGroup*& buttons = m_groups[group];
    if (buttons == nullptr) {
        buttons = new QButtonGroup(this);
        buttons->setExclusive(true);
    }
    option->setCheckable(true);
    buttons->addButton(option);
}

QVector<QAbstractButton*> CPaintManagerUI::GetOptionGroup(const QString& group) const {
    QVector<QAbstractButton*> result;
    // An unknown group name gives an empty vector.
    if (QButtonGroup* buttons = m_groups.value(group, nullptr)) {
        for (QAbstractButton* b : buttons->buttons()) {
            result << b;
        }
    }
    return result;
}

void CPaintManagerUI::SetDPI(int dpi) {
    // A non-positive or unchanged DPI does nothing and emits no signal.
    if (dpi <= 0 || dpi == m_dpi) {
        return;
    }
    m_dpi = dpi;
    if (m_root) {
        ApplyScale(m_root);
        // Let every layout take in the new sizes now, so that the window's minimum size is the
        // new one before anybody resizes it.
        // A layout that takes in its children's sizes asks its parent next: one round per level.
        for (int round = 0; round < 32; ++round) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        }
        if (QWidget* window = m_root->window(); window && window->layout()) {
            window->layout()->activate();
        }
    }
    emit dpiChanged(dpi);
}

// Values come from the unscaled dui_ properties each time, so repeated DPI changes never compound
// earlier scaling.
void CPaintManagerUI::ApplyScale(QWidget* control, ScaleScope scope) {
    const int width = IntProperty(control, "dui_width");
    const int height = IntProperty(control, "dui_height");
    if (width > 0) {
        control->setFixedWidth(Scale(width));
    }
    if (height > 0) {
        control->setFixedHeight(Scale(height));
    }
    if (const int v = IntProperty(control, "dui_minwidth"); v > 0) {
        control->setMinimumWidth(Scale(v));
    }
    if (const int v = IntProperty(control, "dui_minheight"); v > 0) {
        control->setMinimumHeight(Scale(v));
    }
    if (const int v = IntProperty(control, "dui_maxwidth"); v > 0) {
        control->setMaximumWidth(Scale(v));
    }
    if (const int v = IntProperty(control, "dui_maxheight"); v > 0) {
        control->setMaximumHeight(Scale(v));
    }
    if (control->property("dui_float").toBool()) {
        const QVector<int> pos = RectProperty(control, "dui_pos");
        if (pos.size() == 4) {
            // dui_pos holds left,top,right,bottom: "10,20,110,70" places the control at
            // Scale(10),Scale(20) with size Scale(100) by Scale(50).
            control->setGeometry(Scale(pos[0]), Scale(pos[1]), Scale(pos[2] - pos[0]),
                                 Scale(pos[3] - pos[1]));
        }
    }
    if (QLayout* layout = control->layout()) {
        const QVector<int> inset = RectProperty(control, "dui_inset");
        if (inset.size() == 4) {
            layout->setContentsMargins(Scale(inset[0]), Scale(inset[1]), Scale(inset[2]),
                                       Scale(inset[3]));
        }
        // An explicit spacing of 0 is applied, and only a missing value (-1) is skipped.
        if (const int spacing = IntProperty(control, "dui_childpadding"); spacing >= 0) {
            layout->setSpacing(Scale(spacing));
        }
    }
    if (control->property("dui_style").isValid()) {
        CDialogBuilder::ApplyStylePieces(control, m_dpi);
    }
    if (const int size = IntProperty(control, "dui_fontsize"); size > 0) {
        QFont font = control->font();
        font.setPixelSize(Scale(size));
        control->setFont(font);
    }
    for (QObject* child : control->children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        // Separate windows parented here are skipped. In Built scope, the recursion also skips
        // children that carry a dui_tag.
        if (widget == nullptr || widget->isWindow() ||
            (scope == ScaleScope::Built && widget->property("dui_tag").isValid())) {
            continue;
        }
        ApplyScale(widget, scope);
    }
}

}  // namespace q840::ui

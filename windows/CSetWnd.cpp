/*
 * Runs the settings window: it builds the window from its layout, fills the language list, the
 * autostart check, the update rows and the application-profile rules, then shows it modally.
 * Update rows move through numbered states. "update_OK_btn" queues the ticked rows, and progress
 * messages from the update process advance the first row at work until FinishIfDone settles the
 * outcome. Clicks, keys, close requests and scale changes all pass through HandleCustomMessage, so
 * every close request goes through RequestClose. Open must run its steps in order, because Place
 * reads the size that ResizeToFit sets.
 */
#include "windows/CSetWnd.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QScreen>
#include <QScrollArea>
#include <QStackedWidget>
#include <algorithm>

#include "core/base/DebugLine.h"
#include "platform/Autostart.h"
#include "platform/ui/CDialogBuilder.h"
#include "platform/ui/CResourceManager.h"
#include "windows/CMsgWnd.h"

namespace q840 {

using windows::CUpdateInfoListItemUI;

namespace {
// Where a window opened from "setbtn" sits: this far in from the main window's right edge and
// down from its top, at scale 96.
constexpr int kBesideRight = 30;
constexpr int kBesideTop = 60;

// Compares object names case-insensitively; a null sender never matches.
bool Is(const QWidget* sender, const char* name) {
    return sender != nullptr &&
           sender->objectName().compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}
}  // namespace

CSetWnd::CSetWnd() = default;

// Create loads the layout first. The body is wrapped before sizing so the scroll area exists when
// the window is sized. ResizeToFit runs even when SetScale skipped OnScaleChanged because the
// scale was already right. Place comes last because it reads the final width and height.
CSetWnd* CSetWnd::Open(QWidget* owner, const Options& options) {
    auto* wnd = new CSetWnd();
    wnd->m_options = options;
    if (!wnd->Create(owner, QStringLiteral("SetWnd"))) {
        DebugLine("SET_WND layout missing");
        delete wnd;
        return nullptr;
    }
    wnd->MakeBodyScroll();
    wnd->SetScale(options.scale);
    wnd->ResizeToFit();
    wnd->OnWindowInit();
    wnd->Place(owner);
    return wnd;
}

// Returns 0 when the layout is missing, -1 when a window is already open, and otherwise the modal
// result. m_running keeps OnFinalMessage from deleting the window while ShowModal still runs.
// Afterwards the guard tells whether the object survived: a destroyed window is deleted later, and
// a live one is closed.
int CSetWnd::ShowSettings(QWidget* owner, HWND& handle, const Options& options) {
    if (handle != nullptr) {
        return -1;  // one settings window at a time
    }
    CSetWnd* wnd = Open(owner, options);
    if (wnd == nullptr) {
        return 0;
    }
    handle = wnd->GetHWND();
    QPointer<CSetWnd> guard(wnd);
    wnd->m_running = true;
    const int result = wnd->ShowModal();
    handle = nullptr;
    if (guard) {
        guard->m_running = false;
        if (guard->IsDestroyed()) {
            guard->deleteLater();
        } else {
            guard->Close();
        }
    }
    return result;
}

// m_styledScale records the scale the style was applied at, so OnScaleChanged restyles only when
// the scale really differs.
void CSetWnd::InitWindow() {
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    for (const char* name : {"closebtn", "maxbtn", "restorebtn", "minbtn", "menubtn"}) {
        if (QWidget* button = FindControl(name)) {
            button->setFocusPolicy(Qt::NoFocus);  // title bar buttons are for the mouse
        }
    }
    SyncMaxRestore();
    m_styledScale = m_pm.GetDPI();
    windows::ApplyWindowStyle(this, m_styledScale);
}

// An unsupported scale falls back to 96. OnScaleChanged runs only when the scale actually changes.
void CSetWnd::SetScale(int dpi) {
    if (!windows::IsSupportedScale(dpi)) {
        DebugLine("SET_WND DPI SET ERROR");
        dpi = 96;
    }
    if (dpi != m_pm.GetDPI()) {
        m_pm.SetDPI(dpi);
        OnScaleChanged();
    }
}

// The fixed size is released first so ResizeToFit can give a new size. Rows keep a fixed height,
// scaled again here: for example, kHeight at scale 144 becomes 1.5 times its value at 96. A
// maximized window keeps its size and is only laid out again.
void CSetWnd::OnScaleChanged() {
    windows::ReleaseFixedSize(this);
    if (m_styledScale != m_pm.GetDPI()) {
        m_styledScale = m_pm.GetDPI();
        windows::ApplyWindowStyle(this, m_styledScale);
    }
    for (const auto& row : m_rows) {
        if (row != nullptr) {
            row->setFixedHeight(m_pm.Scale(CUpdateInfoListItemUI::kHeight));
        }
    }
    if (!isMaximized()) {
        ResizeToFit();
    }
    Relayout();
}

// Does nothing unless "set_body" sits directly in a box layout. The scroll area takes the body's
// index and stretch, so the layout around it stays as designed. Horizontal scrolling is off
// because the body is meant to fit the width.
void CSetWnd::MakeBodyScroll() {
    QWidget* body = FindControl("set_body");
    QWidget* parent = body != nullptr ? body->parentWidget() : nullptr;
    auto* layout = parent != nullptr ? qobject_cast<QBoxLayout*>(parent->layout()) : nullptr;
    const int at = layout != nullptr ? layout->indexOf(body) : -1;
    if (at < 0) {
        return;
    }
    const int stretch = layout->stretch(at);
    layout->removeWidget(body);
    auto* scroll = new QScrollArea(parent);
    scroll->setObjectName(QStringLiteral("set_body_scroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The window's own background shows through.
    scroll->setStyleSheet(
        QStringLiteral("QScrollArea#set_body_scroll { background: transparent; }"));
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setWidget(body);
    body->setAutoFillBackground(false);
    layout->insertWidget(at, scroll, stretch);
}

// Uses the window's screen, or the primary screen before the window has one. For example, at scale
// 144 the designed height becomes 1080, and a screen with 1040 free lines caps it at 1040. The
// width is never capped.
void CSetWnd::ResizeToFit() {
    QScreen* screen = this->screen() != nullptr ? this->screen() : QGuiApplication::primaryScreen();
    int height = m_pm.Scale(kHeight);
    if (screen != nullptr) {
        height = std::min(height, screen->availableGeometry().height());
    }
    resize(m_pm.Scale(kWidth), height);
}

// Example at scale 144: an owner at x 100 with width 1000 and a window 630 wide gives x = 100 +
// 1000 - 630 - 45 = 425, and y = owner top + 90. The y clamp then keeps the bottom on the free
// area, but never lets the top rise above it.
void CSetWnd::Place(QWidget* owner) {
    if (!m_options.besideOwner || owner == nullptr) {
        CenterWindow();
        return;
    }
    // At the main window's top right, scaled with the main window's scale.
    const QRect frame = owner->geometry();
    const int scale = m_options.scale;
    QPoint at(frame.x() + frame.width() - width() - kBesideRight * scale / 96,
              frame.y() + kBesideTop * scale / 96);
    // Never past the screen's bottom: a window as tall as the screen starts at its top.
    if (QScreen* screen = owner->screen()) {
        const QRect free = screen->availableGeometry();
        at.setY(std::max(free.top(), std::min(at.y(), free.bottom() + 1 - height())));
    }
    move(at);
}

// Runs once only. The status is set to kGettingInfo before FillRows, which replaces it with the
// status the rows imply. The last update date is read before any status text that shows it.
void CSetWnd::OnWindowInit() {
    if (m_initDone) {
        return;
    }
    m_initDone = true;
    FillLanguageCombo();
    m_lastDate =
        windows::LastUpdateDateOrToday(windows::UpdateTimeFilePath(), QDate::currentDate());
    SyncAutostart();
    SetStatus(kGettingInfo);
    FillRows();
    FillFollow();
    ShowTickedButton();
    if (auto* tabs = qobject_cast<QStackedWidget*>(FindControl("get_update_tab_layout"))) {
        tabs->setCurrentIndex(0);
    }
}

// The entry is kept unselected when languageIndex is outside the filled list, for example -1 or
// past the end.
void CSetWnd::FillLanguageCombo() {
    auto* combo = qobject_cast<QComboBox*>(FindControl("Language_combox_info"));
    if (combo == nullptr) {
        return;
    }
    // Programmatic changes send no notification.
    combo->clear();
    for (const QString& text : m_options.languageTexts) {
        combo->addItem(text);
    }
    if (m_options.languageIndex >= 0 && m_options.languageIndex < combo->count()) {
        combo->setCurrentIndex(m_options.languageIndex);
    }
}

// Each row gets the scale manager and becomes a child of the list. A row is added to the layout
// only when the list has one. The trailing stretch keeps the rows at the top. A row in state 1 or
// 2 makes the status kHaveUpdate. With no rows the status is kNoUpdateInfo, and otherwise it is
// kLatest.
void CSetWnd::FillRows() {
    QWidget* list = FindControl("device_update_list_info");
    QLayout* box = list != nullptr ? list->layout() : nullptr;
    for (const windows::UpdateEntry& entry : m_options.entries) {
        auto* row = new CUpdateInfoListItemUI(entry, &m_pm, list);
        if (box != nullptr) {
            box->addWidget(row);
        }
        m_rows.emplace_back(row);
    }
    if (auto* vbox = qobject_cast<QBoxLayout*>(box)) {
        vbox->addStretch(1);
    }
    bool needed = false;
    for (const auto& row : m_rows) {
        needed = needed || row->GetState() == 1 || row->GetState() == 2;
    }
    SetStatus(needed ? kHaveUpdate : m_rows.empty() ? kNoUpdateInfo : kLatest);
}

// Null for an index outside the list, and also when the row's widget is gone, because the QPointer
// empties.
CUpdateInfoListItemUI* CSetWnd::Row(int index) const {
    return index >= 0 && index < RowCount() ? m_rows[size_t(index)].data() : nullptr;
}

// The first row in list order whose state counts as working. Progress messages always apply to
// this row.
CUpdateInfoListItemUI* CSetWnd::CurrentRow() const {
    for (const auto& row : m_rows) {
        if (row != nullptr && windows::IsWorkingState(row->GetState())) {
            return row;
        }
    }
    return nullptr;
}

bool CSetWnd::AnyRowWorking() const {
    return CurrentRow() != nullptr;
}

// Values outside the enum are ignored without any change. The ring shows only while getting info,
// and the image shows in every other status.
void CSetWnd::SetStatus(int status) {
    if (status < kGettingInfo || status > kLatest) {
        return;
    }
    m_status = status;
    if (QWidget* ring = FindControl("update_status_ring")) {
        ring->setVisible(status == kGettingInfo);
    }
    if (QWidget* image = FindControl("update_status_image")) {
        image->setVisible(status != kGettingInfo);
        // A tick once everything is up to date, a notice while something is to do.
        ui::CDialogBuilder::SetAttribute(image, QStringLiteral("bkimage"),
                                         status == kLatest ? QStringLiteral("windows/update_ok.svg")
                                                           : QStringLiteral("windows/notice.svg"),
                                         &m_pm);
    }
    QWidget* text = FindControl("Update_Status_text");
    ui::CResourceManager& resources = ui::CResourceManager::GetInstance();
    // Indexed by status 0 to 3. kLatest never indexes the table, because its text is built from
    // "UpdateIsLastText" plus the date.
    static const char* const kKeys[] = {"GetUpdateInfoText", "HaveUpdateInfoText",
                                        "NoUpdateInfoText", "ISUpdateINGText", nullptr};
    if (text != nullptr && status != kLatest) {
        resources.SetControlText(text, QString::fromLatin1(kKeys[status]));
    } else if (auto* label = qobject_cast<QLabel*>(text)) {
        // The text with the date is made here and made again after a language switch.
        label->setProperty("dui_rawtext", QVariant());
        label->setTextFormat(Qt::PlainText);
        label->setText(resources.Resolve(QStringLiteral("UpdateIsLastText")) + m_lastDate);
    }
    // Each time the status becomes kLatest, including the re-send after a language switch, the
    // main window is told to clear its update badge.
    if (status == kLatest && m_options.mainHandle != nullptr) {
        SendMessageW(m_options.mainHandle, kMsgClearUpdateBadge, 0, 0);
    }
}

// Only the first working row is affected. Example for case 4: a row in state 3 with lParam 0 moves
// to 4 at 0%. At lParam 100 it moves to 5, and the next progress, say 10, moves it to 6
// (installing). A value outside 0 to 100 changes nothing, not even the state.
void CSetWnd::OnUpdateProgress(WPARAM wParam, LPARAM lParam) {
    CUpdateInfoListItemUI* row = CurrentRow();
    if (row == nullptr) {
        return;  // no row is at work: nothing the message could be about
    }
    switch (wParam) {
        case 1:
            // The version just installed becomes the shown old version, and the new version is
            // cleared.
            row->SetOldVersion(row->GetNewVersion());
            row->SetNewVersion(QString());
            row->SetState(7);
            row->SetTicked(false);
            FinishIfDone();
            break;
        case 2:
        case 3:
            row->SetState(8);
            row->SetTicked(false);
            FinishIfDone();
            break;
        case 4: {
            if (lParam < 0 || lParam > 100) {
                return;
            }
            // The first progress of a queued row is its download; the first after the download
            // is the installation.
            if (row->GetState() == 3) {
                row->SetState(4);
            } else if (row->GetState() == 5) {
                row->SetState(6);
            }
            row->SetProgress(int(lParam));
            if (row->GetState() == 4 && lParam == 100) {
                row->SetState(5);
            }
            break;
        }
        default:
            break;
    }
}

// Rows in state 7 are skipped and keep their option as it is. Every other row's option follows the
// look table for its state, and any enabled one makes the status kHaveUpdate. The last update date
// is written only when no row ended in state 8 (failed).
void CSetWnd::FinishIfDone() {
    if (AnyRowWorking()) {
        return;  // the update process goes on with the next row
    }
    // Every row that can still be updated (or failed) can be ticked again.
    bool left = false;
    bool failed = false;
    for (const auto& row : m_rows) {
        if (row == nullptr || row->GetState() == 7) {
            continue;
        }
        const bool open = windows::kUpdateRowLooks[size_t(row->GetState())].optionEnabled;
        row->SetOptionEnabled(open);
        left = left || open;
        failed = failed || row->GetState() == 8;
    }
    m_updateRequested = false;
    if (!failed) {
        m_lastDate = windows::UpdateDateText(QDate::currentDate());
        windows::WriteLastUpdateDate(windows::UpdateTimeFilePath(), QDate::currentDate());
    }
    SetStatus(left ? kHaveUpdate : kLatest);
    ShowTickedButton();
}

// The update button is both visible and enabled only while at least one row is ticked.
void CSetWnd::ShowTickedButton() {
    bool ticked = false;
    for (const auto& row : m_rows) {
        ticked = ticked || (row != nullptr && row->IsTicked());
    }
    if (QWidget* button = FindControl("update_fw_and_ap")) {
        button->setEnabled(ticked);
        button->setVisible(ticked);
    }
}

// Only rows in state 1 or 2 are considered. Ticked ones are queued as state 3, and unticked ones
// are locked. The button is disabled and the tabs return to the list. With nothing queued,
// FinishIfDone re-opens the rows at once; otherwise the flag, status, signal and callback announce
// the queued count.
void CSetWnd::ConfirmUpdate() {
    int queued = 0;
    for (const auto& row : m_rows) {
        if (row == nullptr || (row->GetState() != 1 && row->GetState() != 2)) {
            continue;
        }
        if (row->IsTicked()) {
            row->SetState(3);
            ++queued;
        } else {
            row->SetOptionEnabled(false);
        }
    }
    if (QWidget* button = FindControl("update_fw_and_ap")) {
        button->setEnabled(false);
    }
    if (auto* tabs = qobject_cast<QStackedWidget*>(FindControl("get_update_tab_layout"))) {
        tabs->setCurrentIndex(0);
    }
    if (queued == 0) {
        FinishIfDone();
        return;
    }
    m_updateRequested = true;
    SetStatus(kUpdating);
    emit updateRequested();
    if (m_options.onUpdateRequested) {
        m_options.onUpdateRequested(queued);
    }
}

// Calls follow() again on every fill, so it shows the main window's current rules. The part counts
// as having a mouse only when a profiles callback exists and returns at least one profile. Every
// control is cleared and refilled, and all controls that change rules are disabled without a
// mouse.
void CSetWnd::FillFollow() {
    m_hasFollow = static_cast<bool>(m_options.follow);
    if (m_hasFollow) {
        m_follow = m_options.follow();
    }
    ui::CResourceManager& resources = ui::CResourceManager::GetInstance();
    const bool mouse = m_hasFollow && m_follow.profiles && !m_follow.profiles().isEmpty();
    if (auto* source = qobject_cast<QLabel*>(FindControl("follow_source_text"))) {
        source->setProperty("dui_rawtext", QVariant());
        source->setTextFormat(Qt::PlainText);
        source->setText(m_hasFollow ? m_follow.sourceText : QString());
    }
    auto* list = qobject_cast<QListWidget*>(FindControl("follow_rule_list"));
    if (list != nullptr) {
        list->clear();
        const QStringList lines =
            mouse && m_follow.ruleLines ? m_follow.ruleLines() : QStringList();
        for (const QString& line : lines) {
            list->addItem(line);
        }
        if (lines.isEmpty()) {
            // An empty list says what to do.
            auto* hint = new QListWidgetItem(
                resources.Resolve(mouse ? QStringLiteral("follow_empty_text")
                                        : QStringLiteral("follow_no_mouse_text")));
            // The hint row cannot be selected. RemoveRule also rejects it, because with no rules
            // its row index lies past ruleApplications.
            hint->setFlags(Qt::NoItemFlags);
            list->addItem(hint);
        }
    }
    if (auto* apps = qobject_cast<QComboBox*>(FindControl("follow_app_combo"))) {
        apps->setEditable(true);
        apps->clear();
        // The first entry stands for any other application, with identifier "*". Index -1 leaves
        // the field empty so the placeholder shows.
        apps->addItem(resources.Resolve(QStringLiteral("follow_other_apps")), QStringLiteral("*"));
        for (const QString& app :
             mouse&& m_follow.applications ? m_follow.applications() : QStringList()) {
            apps->addItem(app, app);
        }
        apps->setCurrentIndex(-1);
        if (apps->lineEdit() != nullptr) {
            apps->lineEdit()->setPlaceholderText(
                resources.Resolve(QStringLiteral("follow_app_hint")));
        }
        apps->setEnabled(mouse);
    }
    if (auto* profiles = qobject_cast<QComboBox*>(FindControl("follow_profile_combo"))) {
        profiles->clear();
        profiles->addItems(mouse ? m_follow.profiles() : QStringList());
        profiles->setEnabled(mouse);
    }
    for (const char* name : {"follow_add_btn", "follow_remove_btn"}) {
        if (QWidget* button = FindControl(name)) {
            button->setEnabled(mouse);
        }
    }
}

// Example: picking the first entry gives "*", while typing a name that is not in the list gives
// the trimmed text. An empty identifier or no chosen profile adds nothing. The part is refilled
// after both success and failure.
void CSetWnd::AddRule() {
    auto* apps = qobject_cast<QComboBox*>(FindControl("follow_app_combo"));
    auto* profiles = qobject_cast<QComboBox*>(FindControl("follow_profile_combo"));
    if (!m_hasFollow || !m_follow.add || apps == nullptr || profiles == nullptr) {
        return;
    }
    // A picked row gives its identifier ("*" for any other application); typed text is the
    // identifier itself.
    const QString typed = apps->currentText().trimmed();
    const int picked = apps->findText(apps->currentText());
    const QString application = picked >= 0 ? apps->itemData(picked).toString() : typed;
    if (application.isEmpty() || profiles->currentIndex() < 0) {
        return;
    }
    const QString why = m_follow.add(application, profiles->currentIndex());
    if (!why.isEmpty()) {
        CMsgWnd::ShowMessage(this, QString(),
                             ui::CResourceManager::GetInstance()
                                 .Resolve(QStringLiteral("follow_rule_failed"))
                                 .arg(why),
                             m_pm.GetDPI(), 0, 0);
    }
    FillFollow();
}

// The list row index is mapped onto ruleApplications, so both callbacks must return the rules in
// the same order.
void CSetWnd::RemoveRule() {
    auto* list = qobject_cast<QListWidget*>(FindControl("follow_rule_list"));
    if (!m_hasFollow || !m_follow.remove || !m_follow.ruleApplications || list == nullptr) {
        return;
    }
    const QStringList applications = m_follow.ruleApplications();
    const int row = list->currentRow();
    if (row < 0 || row >= applications.size()) {
        return;
    }
    const QString why = m_follow.remove(applications[row]);
    if (!why.isEmpty()) {
        CMsgWnd::ShowMessage(this, QString(),
                             ui::CResourceManager::GetInstance()
                                 .Resolve(QStringLiteral("follow_rule_failed"))
                                 .arg(why),
                             m_pm.GetDPI(), 0, 0);
    }
    FillFollow();
}

void CSetWnd::SyncAutostart() {
    if (auto* check = qobject_cast<QAbstractButton*>(FindControl("autostart_check"))) {
        check->setChecked(Autostart::IsEnabled());
    }
}

// Applies the check box's new state. On failure the message is shown, and SyncAutostart then
// resets the box to the real setting.
void CSetWnd::ToggleAutostart() {
    auto* check = qobject_cast<QAbstractButton*>(FindControl("autostart_check"));
    if (check == nullptr) {
        return;
    }
    const QString program = m_options.autostartProgram.isEmpty()
                                ? QCoreApplication::applicationFilePath()
                                : m_options.autostartProgram;
    if (!Autostart::SetEnabled(check->isChecked(), program)) {
        CMsgWnd::ShowMessage(this, QString(), "autostart_failed_text", m_pm.GetDPI(), 1, 0);
    }
    SyncAutostart();  // shows what is on the disk now
}

void CSetWnd::OnRowTicked() {
    ShowTickedButton();
}

// Minimize, maximize and restore go through WM_SYSCOMMAND, so the title bar buttons follow the
// same path as system commands.
void CSetWnd::OnClick(QWidget* sender) {
    if (Is(sender, "closebtn") || Is(sender, "laterbtn")) {
        RequestClose(false);
    } else if (Is(sender, "minbtn")) {
        SendMessageW(GetHWND(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
    } else if (Is(sender, "maxbtn")) {
        SendMessageW(GetHWND(), WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    } else if (Is(sender, "restorebtn")) {
        SendMessageW(GetHWND(), WM_SYSCOMMAND, SC_RESTORE, 0);
    } else if (Is(sender, "set_in_update_wnd_btn")) {
        // Hiding the hint changes the body's height, so the window is sized again.
        if (QWidget* hint = FindControl("update_tishi_layout")) {
            hint->hide();
        }
        ResizeToFit();
    } else if (Is(sender, "update_fw_and_ap")) {
        if (auto* tabs = qobject_cast<QStackedWidget*>(FindControl("get_update_tab_layout"))) {
            tabs->setCurrentIndex(1);
        }
    } else if (Is(sender, "update_OK_btn")) {
        ConfirmUpdate();
    } else if (Is(sender, "autostart_check")) {
        ToggleAutostart();
    } else if (Is(sender, "follow_add_btn")) {
        AddRule();
    } else if (Is(sender, "follow_remove_btn")) {
        RemoveRule();
    }
    // "menubtn" and "homepage_btn" do nothing.
}

// Messages for a destroyed window, or without a sender, are dropped.
void CSetWnd::Notify(ui::TNotifyUI& msg) {
    if (msg.pSender == nullptr || IsDestroyed()) {
        return;
    }
    if (msg.sType == ui::notify::kClick) {
        OnClick(msg.pSender);
    } else if (msg.sType == ui::notify::kSelectChanged && Is(msg.pSender, "check_name_select")) {
        OnRowTicked();
    } else if (msg.sType == ui::notify::kItemSelect && Is(msg.pSender, "Language_combox_info")) {
        // The index is stored at once and forwarded to the main window, which applies the
        // language.
        m_options.languageIndex = int(msg.wParam);
        if (m_options.mainHandle != nullptr) {
            SendMessageW(m_options.mainHandle, windows::kMsgLanguageChanged, msg.wParam, 0);
        }
    }
}

// Only a forced close ignores rows at work.
void CSetWnd::RequestClose(bool forced) {
    if (!forced && AnyRowWorking()) {
        DebugLine("settings window stays open: rows at work");
        return;  // refused silently: the update is not left without its display
    }
    Close();
}

// handled starts true and is reset to false only for messages not handled here. A progress message
// id of 0 never matches.
LRESULT CSetWnd::HandleCustomMessage(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) {
    handled = true;
    if (m_options.progressMessage != 0 && msg == m_options.progressMessage) {
        OnUpdateProgress(wParam, lParam);
        return 0;
    }
    if (msg == WM_CLOSE) {
        RequestClose(wParam == kForceClose);
        return 0;
    }
    if (msg == windows::WM_KEYDOWN &&
        (wParam == windows::VK_RETURN || wParam == windows::VK_ESCAPE)) {
        // Escape closes as the close button does (not while rows are at work); Enter does nothing.
        if (wParam == windows::VK_ESCAPE) {
            RequestClose(false);
            return 1;
        }
        return windows::ResponseDefaultKeyEvent(*this, wParam);
    }
    // The kLatest text is rebuilt because it holds a resolved string plus the date rather than a
    // resource key. The other statuses only need a relayout.
    if (msg == windows::kMsgLanguageChanged) {
        if (m_status == kLatest) {
            SetStatus(kLatest);  // its text is made in the new language
        }
        Relayout();
        return 0;
    }
    if (msg == WM_DPICHANGED) {
        // The new scale is taken from the low 16 bits of wParam. A non-null lParam is read as the
        // suggested geometry and applied before rescaling.
        m_pm.SetDPI(int(wParam & 0xFFFF));
        if (const auto* suggested = reinterpret_cast<const QRect*>(lParam)) {
            setGeometry(*suggested);
        }
        OnScaleChanged();
        return 0;
    }
    if (msg == WM_SYSCOMMAND) {
        if (wParam == windows::SC_CLOSE) {
            // Alt+F4 closes this window only, like its close button.
            RequestClose(false);
            return 0;
        }
        // The buttons are synchronized only when the command really changed the maximized state.
        const bool wasMaximized = isMaximized();
        SysCommand(wParam);
        if (isMaximized() != wasMaximized) {
            SyncMaxRestore();
        }
        return 0;
    }
    handled = false;
    return 0;
}

// Every child layout is invalidated before the top layout is activated, so sizes computed at the
// old scale or in the old language are recomputed.
void CSetWnd::Relayout() {
    for (QLayout* layout : findChildren<QLayout*>()) {
        layout->invalidate();
    }
    if (layout() != nullptr) {
        layout()->activate();
    }
    update();
}

// Exactly one of the two buttons shows, matching the current state.
void CSetWnd::SyncMaxRestore() {
    const bool maximized = isMaximized();
    if (QWidget* max = FindControl("maxbtn")) {
        max->setVisible(!maximized);
    }
    if (QWidget* restore = FindControl("restorebtn")) {
        restore->setVisible(maximized);
    }
}

// A key with a virtual key code is sent as WM_KEYDOWN, so Enter and Escape reach
// HandleCustomMessage. A key without one (code 0) goes to the base class.
void CSetWnd::keyPressEvent(QKeyEvent* event) {
    const WPARAM key = windows::VirtualKeyOf(event->key());
    if (key == 0) {
        ui::WindowImplBase::keyPressEvent(event);
        return;
    }
    event->accept();
    SendMessageW(GetHWND(), windows::WM_KEYDOWN, key, 0);
}

void CSetWnd::closeEvent(QCloseEvent* event) {
    // The window manager's close (Alt+F4) is the system close command.
    event->ignore();
    if (!IsDestroyed()) {
        SendMessageW(GetHWND(), WM_SYSCOMMAND, windows::SC_CLOSE, 0);
    }
}

// Keeps the maximize and restore buttons right after any window-state change, not only those made
// by this window's buttons.
void CSetWnd::changeEvent(QEvent* event) {
    ui::WindowImplBase::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange) {
        SyncMaxRestore();
    }
}

// While ShowSettings still runs the window, deleting it is left to ShowSettings.
void CSetWnd::OnFinalMessage() {
    if (!m_running) {
        deleteLater();
    }
}

}  // namespace q840

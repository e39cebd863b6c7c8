/*
 * Runs the audio style editor as a modal window over a copy of the caller's preset set. Edit
 * builds the window from its layout, rescales it if asked, loads the copy through SetStyles, and
 * copies m_styles back to the caller only when the result is 1. While the window runs, Notify
 * routes messages into m_styles. A tab makes its preset the one in use, and ShowPreset refreshes
 * the sliders and value labels from it. Slider changes write a level of the current preset, and
 * names are taken when their field loses focus or when OK is pressed. g_open lets CloseOpen end
 * the window from outside with result 0.
 */
#include "windows/MusicWnd.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QSlider>
#include <algorithm>

#include "core/base/DebugLine.h"
#include "windows/WindowSupport.h"

namespace q840 {

namespace {

// Indexed by channel; kValues uses the same index, so ShowPreset and ShowLevel pair slider c with
// label c, and Notify finds the channel by matching the sender's name here.
const char* const kSliders[audio::kLevelCount] = {"audio_r_slider", "audio_g_slider",
                                                  "audio_b_slider"};
// Each slider's value, shown beside it.
const char* const kValues[audio::kLevelCount] = {"audio_r_value", "audio_g_value", "audio_b_value"};

// Layout names count from 1 and presets from 0, so preset 0 gives "audio_select_tab1"; Notify
// reverses this with mid(16) - 1.
QString TabName(int preset) {
    return QStringLiteral("audio_select_tab%1").arg(preset + 1);
}

QString NameEdit(int preset) {
    return QStringLiteral("audio_edit_name%1").arg(preset + 1);
}

QString ToText(const std::wstring& text) {
    return QString::fromStdWString(text);
}

// The window Edit runs (one at a time).
QPointer<MusicWnd> g_open;

}  // namespace

MusicWnd::MusicWnd() = default;

// Ends the running window as a cancel; a window already marked destroyed is left alone.
void MusicWnd::CloseOpen() {
    if (g_open && !g_open->IsDestroyed()) {
        g_open->Finish(0);
    }
}

int MusicWnd::Edit(QWidget* owner, int dpi, audio::AudioStyleSet* styles) {
    auto* wnd = new MusicWnd();
    if (!wnd->Create(owner, QStringLiteral("MusicWnd"))) {
        DebugLine("audio style window layout missing");
        delete wnd;
        return 0;
    }
    // The window is restyled only for a supported scale that differs from the manager's; otherwise
    // it keeps the scale it was created with.
    if (windows::IsSupportedScale(dpi) && dpi != wnd->m_pm.GetDPI()) {
        wnd->m_pm.SetDPI(dpi);
        windows::ApplyWindowStyle(wnd, dpi);
    }
    wnd->resize(wnd->m_pm.Scale(kWidth), wnd->m_pm.Scale(kHeight));
    wnd->SetStyles(*styles);
    wnd->CenterWindow();
    // The window may be gone when ShowModal returns; the guard then reads null and the caller's
    // styles stay unchanged.
    QPointer<MusicWnd> guard(wnd);
    g_open = wnd;
    const int result = wnd->ShowModal();
    if (!guard) {
        return 0;
    }
    if (result == 1) {
        *styles = guard->Styles();
    }
    // A window already torn down during the modal loop is only deleted later; a live one is closed
    // here.
    if (guard->IsDestroyed()) {
        guard->deleteLater();
    } else {
        guard->Close();
    }
    return result == 1 ? 1 : 0;
}

void MusicWnd::InitWindow() {
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    setWindowModality(Qt::WindowModal);
    windows::ApplyWindowStyle(this, m_pm.GetDPI());
    // The range matches the clamp in Notify, so a slider can never show a level that would not be
    // stored.
    for (const char* name : kSliders) {
        if (auto* slider = qobject_cast<QSlider*>(FindControl(QLatin1String(name)))) {
            slider->setRange(0, audio::kMaxLevel);
        }
    }
}

void MusicWnd::SetStyles(const audio::AudioStyleSet& styles) {
    m_styles = styles;
    for (int p = 0; p < audio::kPresetCount; ++p) {
        if (auto* edit = qobject_cast<QLineEdit*>(FindControl(NameEdit(p)))) {
            edit->setText(ToText(m_styles.names[size_t(p)]));
        }
    }
    // Shows the preset in use, not necessarily the first one.
    ShowPreset(m_styles.style);
}

void MusicWnd::ShowPreset(int preset) {
    if (auto* tab = qobject_cast<QAbstractButton*>(FindControl(TabName(preset)))) {
        tab->setChecked(true);
    }
    for (int c = 0; c < audio::kLevelCount; ++c) {
        if (auto* slider = qobject_cast<QSlider*>(FindControl(QLatin1String(kSliders[c])))) {
            // Blocks the slider's signals so loading a preset's value is not reported back as a
            // change.
            const QSignalBlocker quiet(slider);
            slider->setValue(m_styles.levels[size_t(preset)][size_t(c)]);
        }
        ShowLevel(c);
    }
}

void MusicWnd::ShowLevel(int channel) {
    // Reads the level of m_styles.style, not of a passed preset; callers set style before
    // ShowPreset, so label and slider agree.
    if (auto* label = qobject_cast<QLabel*>(FindControl(QLatin1String(kValues[channel])))) {
        label->setText(QString::number(m_styles.levels[size_t(m_styles.style)][size_t(channel)]));
    }
}

void MusicWnd::TakeName(int preset) {
    auto* edit = qobject_cast<QLineEdit*>(FindControl(NameEdit(preset)));
    if (edit == nullptr) {
        return;
    }
    // The field is refilled from what SetName stored, so a name it changes, such as an emptied
    // one, shows as kept.
    m_styles.SetName(preset, edit->text().trimmed().toStdWString());
    edit->setText(ToText(m_styles.names[size_t(preset)]));
}

void MusicWnd::Finish(int result) {
    // EndModal sets the value ShowModal returns; Close then takes the window down.
    EndModal(result);
    Close();
}

void MusicWnd::Notify(ui::TNotifyUI& msg) {
    if (msg.pSender == nullptr) {
        WindowImplBase::Notify(msg);
        return;
    }
    const QString name = msg.pSender->objectName();
    if (msg.sType == ui::notify::kClick) {
        if (name == QLatin1String("okbtn")) {
            // A name still being typed counts as left.
            for (int p = 0; p < audio::kPresetCount; ++p) {
                // Only the focused field can hold untaken text, since the others were taken when
                // they lost focus.
                if (QWidget* edit = FindControl(NameEdit(p)); edit != nullptr && edit->hasFocus()) {
                    TakeName(p);
                }
            }
            Finish(1);
        } else if (name == QLatin1String("closebtn")) {
            Finish(0);
        }
        return;
    }
    if (msg.sType == ui::notify::kSelectChanged &&
        name.startsWith(QLatin1String("audio_select_tab"))) {
        // 16 is the length of "audio_select_tab", so "audio_select_tab3" gives preset 2; a
        // non-numeric suffix makes toInt return 0, giving -1, which the range check drops.
        const int preset = name.mid(16).toInt() - 1;
        auto* tab = qobject_cast<QAbstractButton*>(msg.pSender);
        // Only the tab that became checked acts, so one unchecked in the same change is ignored.
        if (preset >= 0 && preset < audio::kPresetCount && tab != nullptr && tab->isChecked()) {
            m_styles.style = preset;
            ShowPreset(preset);
        }
        return;
    }
    if (msg.sType == ui::notify::kKillFocus && name.startsWith(QLatin1String("audio_edit_name"))) {
        // 15 is the length of "audio_edit_name"; "audio_edit_name4" gives preset 3.
        const int preset = name.mid(15).toInt() - 1;
        if (preset >= 0 && preset < audio::kPresetCount) {
            TakeName(preset);
        }
        return;
    }
    if (msg.sType == ui::notify::kValueChanged || msg.sType == ui::notify::kMoveValueChanged) {
        for (int c = 0; c < audio::kLevelCount; ++c) {
            if (name == QLatin1String(kSliders[c])) {
                auto* slider = qobject_cast<QSlider*>(msg.pSender);
                // The slider's own value is preferred, with the message's wParam used when the
                // sender is not a QSlider; a value above kMaxLevel stores kMaxLevel, and a
                // negative one stores 0.
                m_styles.levels[size_t(m_styles.style)][size_t(c)] =
                    std::clamp(slider ? slider->value() : int(msg.wParam), 0, audio::kMaxLevel);
                ShowLevel(c);
            }
        }
        return;
    }
    WindowImplBase::Notify(msg);
}

LRESULT MusicWnd::HandleCustomMessage(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) {
    // Escape arriving as a raw key message cancels like the close button; handled stops the base
    // class from processing it too.
    if (msg == windows::WM_KEYDOWN && wParam == windows::VK_ESCAPE) {
        handled = true;
        Finish(0);
        return 1;
    }
    return WindowImplBase::HandleCustomMessage(msg, wParam, lParam, handled);
}

void MusicWnd::keyPressEvent(QKeyEvent* event) {
    // The same cancel for Escape arriving as a Qt key event.
    if (event->key() == Qt::Key_Escape) {
        Finish(0);
        return;
    }
    WindowImplBase::keyPressEvent(event);
}

}  // namespace q840

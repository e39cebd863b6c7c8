#pragma once

#include "core/audio/AudioStyleSet.h"
#include "platform/ui/WindowImplBase.h"

namespace q840 {

// The audio style window: the four presets of the music lighting. A tab ("audio_select_tab1" to
// "audio_select_tab4") picks the preset to edit and makes it the one in use; its name
// ("audio_edit_name1" to "audio_edit_name4") is stored when the field loses focus, an emptied
// name getting the preset's own back; the sliders ("audio_r_slider", "audio_g_slider",
// "audio_b_slider", 0 to 9) store the preset's levels on every change. "okbtn" keeps the
// changes, "closebtn" (and Escape) drops them. Layout "music.xml".
class MusicWnd : public ui::WindowImplBase {
    Q_OBJECT
public:
    static constexpr int kWidth = 369;
    static constexpr int kHeight = 276;

    // Runs the window modally over owner at scale `dpi`, editing a copy of *styles. Returns 1 and
    // the edited presets in *styles on OK, 0 otherwise (*styles unchanged).
    static int Edit(QWidget* owner, int dpi, audio::AudioStyleSet* styles);
    // Closes the window Edit runs, if any, without keeping its changes (the program is ending).
    static void CloseOpen();

    MusicWnd();
    void SetStyles(const audio::AudioStyleSet& styles);
    const audio::AudioStyleSet& Styles() const { return m_styles; }

    void Notify(ui::TNotifyUI& msg) override;

protected:
    QString GetSkinFile() override { return QStringLiteral("XML/music.xml"); }
    QString GetWindowClassName() const override { return QStringLiteral("MusicWnd"); }
    void InitWindow() override;
    LRESULT HandleCustomMessage(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The preset's levels into the sliders, its tab selected.
    void ShowPreset(int preset);
    void ShowLevel(int channel);
    void TakeName(int preset);
    void Finish(int result);

    audio::AudioStyleSet m_styles;
};

}  // namespace q840

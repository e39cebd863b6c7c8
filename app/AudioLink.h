#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

#include "app/ProgramLink.h"
#include "core/audio/AudioFrames.h"
#include "core/audio/AudioStyleSet.h"
#include "core/base/WorkerThread.h"

class QWidget;

namespace q840 {

// The main window's link to the audio recorder: the audio style presets and their file, the
// commands and the preset frame to the recorder, the recorder's level and colour frames through
// the band analysis to the first keyboard page, the watch for the recorder on the bus, and the
// recorder program started when the music lighting is chosen. Everything but the watch's body
// runs on the UI thread.
class AudioLink : public QObject {
    Q_OBJECT
public:
    AudioLink();
    ~AudioLink() override;

    // How the recorder is reached (the main window's program link; may be null).
    void SetProgramLink(std::function<IProgramLink*()> link) { m_link = std::move(link); }
    // The first page of the keyboard list, as the page that takes the music lighting; null when
    // there is none (only a mouse page): the frames are then analysed and nothing is sent.
    void SetKeyboardSink(std::function<audio::IAudioFrameSink*()> sink) {
        m_sink = std::move(sink);
    }
    // Starts a program detached; tests replace it.
    using Launcher = std::function<bool(const QString& program, const QStringList& arguments)>;
    void SetLauncher(Launcher launcher) { m_launcher = std::move(launcher); }
    // The audio style window, run modally; tests replace it. Returns 1 on OK.
    using StyleEditor = std::function<int(audio::AudioStyleSet* styles)>;
    void SetStyleEditor(StyleEditor editor) { m_editor = std::move(editor); }

    // "windowinit": the presets from the working "AudioFile.json" (made from the factory copy
    // when it has none), sent to the recorder when it is there.
    void LoadSettings();
    // The watch for the recorder, the body of the main window's audio thread.
    WorkerThread::Body WatchBody();
    // The first timer after "windowinit": from now on a recorder that is there is linked.
    void StartLink();
    // Shut-down: the recorder gets its end codes (2, 4, 5); one the program started ends.
    void Shutdown();

    // The recorder came (true) or went; the watch reports it through the UI thread.
    void OnRecorderPresence(bool present);
    // "R_light_slider", "G_light_slider", "B_light_slider" (channel 0, 1, 2) changed.
    void OnLightSlider(int channel, int value);
    // Copy data from another program: level frames and colour frames; other kinds are not
    // ours. Returns the kind taken (1, 2) or 0.
    int TakeCopyData(quint64 kind, const void* data, size_t size);

    // "music_setting_btn": the audio style window over the main window; nothing while one is
    // open. On OK the presets are kept, sent to the recorder and stored.
    void OpenStyleWindow();
    bool IsStyleWindowOpen() const { return m_styleOpen; }
    // The program is ending: an open audio style window closes without keeping its changes.
    void CloseStyleWindow();

    // The music lighting was chosen: the installed recorder is started, unless one is there.
    // False when none is installed or it could not be started.
    bool EnsureRecorder();
    // Where the recorder is looked for: the program folder + "q840-audio-recorder".
    static QString RecorderPath();

    const audio::AudioStyleSet& Styles() const { return m_styles; }
    const audio::AudioFrames& Frames() const { return m_frames; }
    bool IsRecorderPresent() const { return m_present; }
    // The first timer has run: a recorder that is there gets linked.
    bool IsLinkStarted() const { return m_linkAllowed; }
    bool IsLinked() const { return m_linked; }

private:
    bool Send(int code, qint64 value);
    void SendPreset();
    void LinkRecorder();

    std::function<IProgramLink*()> m_link;
    std::function<audio::IAudioFrameSink*()> m_sink;
    Launcher m_launcher;
    StyleEditor m_editor;
    audio::AudioStyleSet m_styles;
    audio::AudioFrames m_frames;
    bool m_linkAllowed = false;  // after the first timer
    bool m_present = false;      // the recorder owns its bus name
    bool m_linked = false;       // the start codes went to the recorder there now
    bool m_started = false;      // this program started the recorder
    bool m_styleOpen = false;
};

}  // namespace q840

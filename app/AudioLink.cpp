/*
 * AudioLink keeps the audio styles and drives an outside recorder program through the program
 * link, addressing it by window title. The styles come from the audio file in the user data
 * folder, with the one in the defaults folder also passed to the loader. WatchBody runs a bus-name
 * watch off the UI thread and posts each presence change back to it. A link is made only once the
 * recorder is present and StartLink has allowed it, in either order. The link sends hello, reset
 * and start, then the preset frame. Shutdown ends it with stop, goodbye and quit.
 */
#include "app/AudioLink.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>

#include "core/audio/AudioFile.h"
#include "core/audio/RecorderLink.h"
#include "core/audio/RecorderWatch.h"
#include "core/base/DebugLine.h"
#include "platform/Paths.h"
#include "windows/MusicWnd.h"

namespace q840 {

namespace {

std::filesystem::path ToPath(const QString& text) {
    return std::filesystem::path(text.toStdString());
}

std::filesystem::path WorkingFile() {
    return ToPath(UserDataFolder()) / audio::kAudioFileName;
}

std::filesystem::path FactoryFile() {
    return ToPath(DefaultsFolder()) / audio::kAudioFileName;
}

}  // namespace

AudioLink::AudioLink() {
    // EnsureRecorder launches only through m_launcher and treats an empty one as a failed start.
    m_launcher = [](const QString& program, const QStringList& arguments) {
        return QProcess::startDetached(program, arguments);
    };
}

AudioLink::~AudioLink() = default;

QString AudioLink::RecorderPath() {
    return ProgramFolder() + QLatin1String(audio::kRecorderProgram);
}

void AudioLink::LoadSettings() {
    // SendPreset does nothing until a link exists, so at load time the styles are only kept;
    // LinkRecorder sends them once it links.
    m_styles = audio::LoadAudioFile(WorkingFile(), FactoryFile()).styles;
    SendPreset();
}

WorkerThread::Body AudioLink::WatchBody() {
    // The watch outlives nothing it should not touch: a presence report after the link is
    // destroyed finds the QPointer null and is dropped.
    QPointer<AudioLink> self(this);
    return [self](const StopEvent& stop) {
        audio::WatchBusName(stop, SessionBusAddress(), audio::kRecorderBusName,
                            [self](bool present) {
                                // To the UI thread, where the link lives; nothing once it is gone.
                                QMetaObject::invokeMethod(
                                    QCoreApplication::instance(),
                                    [self, present] {
                                        if (self) {
                                            self->OnRecorderPresence(present);
                                        }
                                    },
                                    Qt::QueuedConnection);
                            });
    };
}

void AudioLink::StartLink() {
    m_linkAllowed = true;
    if (m_present && !m_linked) {
        LinkRecorder();
    }
}

void AudioLink::OnRecorderPresence(bool present) {
    m_present = present;
    // A lost recorder drops the link but keeps m_linkAllowed, so a recorder that comes back is
    // linked again at once.
    if (!present) {
        m_linked = false;
        return;
    }
    if (m_linkAllowed && !m_linked) {
        LinkRecorder();
    }
}

void AudioLink::LinkRecorder() {
    // The value of the first code names this program; the recorder answers it on the program's
    // bus name whatever it is.
    m_linked = Send(audio::kCmdHello, QCoreApplication::applicationPid()) &&
               Send(audio::kCmdReset, 0) && Send(audio::kCmdStart, 0);
    if (m_linked) {
        SendPreset();
    }
}

void AudioLink::Shutdown() {
    // A recorder that is present but was never linked is still told to stop and quit.
    if (m_linked || m_present) {
        Send(audio::kCmdStop, 0);
        Send(audio::kCmdGoodbye, 0);
        Send(audio::kCmdQuit, 0);
    }
    m_linked = false;
}

bool AudioLink::Send(int code, qint64 value) {
    IProgramLink* link = m_link ? m_link() : nullptr;
    if (link == nullptr) {
        return false;
    }
    return link->SendToWindow(QString::fromLatin1(audio::kRecorderWindowTitle),
                              QString::fromLatin1(audio::kCommandMessage), quint64(code), value);
}

void AudioLink::SendPreset() {
    IProgramLink* link = m_link ? m_link() : nullptr;
    if (link == nullptr || !m_linked) {
        return;  // without a recorder nothing is sent
    }
    const audio::PresetFrame frame = m_styles.MakePresetFrame();
    QByteArray bytes;
    // Each value goes out as four bytes, lowest first; 0x01020304 becomes 04 03 02 01, so a frame
    // of N values is 4N bytes.
    for (int32_t v : frame) {
        const auto u = static_cast<uint32_t>(v);
        for (int shift = 0; shift < 32; shift += 8) {
            bytes.append(char((u >> shift) & 0xFF));
        }
    }
    link->CopyDataToWindow(QString::fromLatin1(audio::kRecorderWindowTitle),
                           audio::kKindPresetFrame, bytes);
}

void AudioLink::OnLightSlider(int channel, int value) {
    // Channels 0, 1 and 2 map to kCmdSliderR plus the channel; any other channel is ignored.
    if (m_linked && channel >= 0 && channel < 3) {
        Send(audio::kCmdSliderR + channel, value);
    }
}

int AudioLink::TakeCopyData(quint64 kind, const void* data, size_t size) {
    return m_frames.Take(kind, data, size, m_sink ? m_sink() : nullptr);
}

void AudioLink::OpenStyleWindow() {
    if (m_styleOpen || !m_editor) {
        return;  // one at a time
    }
    m_styleOpen = true;
    // The editor works on a copy; any result but 1 leaves the kept styles untouched.
    audio::AudioStyleSet edited = m_styles;
    const int result = m_editor(&edited);
    m_styleOpen = false;
    if (result != 1) {
        return;
    }
    m_styles = edited;
    SendPreset();
    if (!audio::StoreAudioFile(WorkingFile(), m_styles)) {
        DebugLine("audio styles not stored");
    }
}

void AudioLink::CloseStyleWindow() {
    if (m_styleOpen) {
        MusicWnd::CloseOpen();
    }
}

bool AudioLink::EnsureRecorder() {
    // Once launched, later calls report success without launching again, even before the recorder
    // shows on the bus.
    if (m_present || m_started) {
        return m_present || m_started;
    }
    const QString program = RecorderPath();
    const QFileInfo info(program);
    if (!info.isFile() || !info.isExecutable()) {
        DebugLine("no audio recorder installed at %s", program.toUtf8().constData());
        return false;
    }
    // Started for this program: it ends when told at shut-down or when the program is gone.
    m_started = m_launcher && m_launcher(program, {QStringLiteral("--owned")});
    if (!m_started) {
        DebugLine("the audio recorder could not be started");
    }
    return m_started;
}

}  // namespace q840

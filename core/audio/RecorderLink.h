#pragma once

// What the program and the audio recorder say to each other over the session bus. The recorder
// is the program's "window" titled product title + "AUDIORECORD": it owns the bus name made from
// that title and implements the program's messages interface at the program's object path.

namespace q840::audio {

// The window title and the bus name it makes (every character outside [A-Za-z0-9_] as '_').
inline constexpr char kRecorderWindowTitle[] = "Halvorn Q840-VEX GAMING MOUSEAUDIORECORD";
inline constexpr char kRecorderBusName[] =
    "com.halvorn.Window.Halvorn_Q840_VEX_GAMING_MOUSEAUDIORECORD";
// The program itself, where the recorder sends its frames.
inline constexpr char kProgramBusName[] = "com.halvorn.Q840Vex";
inline constexpr char kObjectPath[] = "/com/halvorn/Q840Vex";
inline constexpr char kMessagesInterface[] = "com.halvorn.Q840Vex.Messages";
// The registered message that carries the commands (wParam the code, lParam its value).
inline constexpr char kCommandMessage[] = "{4695579F-999A-41d4-9FAF-EFFCE93EBE19}";
// The installed recorder, beside the program.
inline constexpr char kRecorderProgram[] = "q840-audio-recorder";

// Command codes, in the order the program sends them.
enum RecorderCommand : int {
    kCmdHello = 0,    // the program is there; the value identifies it (its process id)
    kCmdStart = 1,    // start recording the desktop's sound
    kCmdStop = 2,     // stop recording
    kCmdReset = 3,    // forget the previous frame: the next one starts from silence
    kCmdGoodbye = 4,  // the program is leaving: send it nothing more
    kCmdQuit = 5,     // end, when the program started the recorder
    kCmdSliderR = 6,  // the lighting's red slider value
    kCmdSliderG = 7,  // green
    kCmdSliderB = 8,  // blue
};

// Copy data kinds.
inline constexpr unsigned long long kKindLevelFrame = 1;    // recorder -> program, 2000 bytes
inline constexpr unsigned long long kKindColourFrame = 2;   // recorder -> program, up to 24 bytes
inline constexpr unsigned long long kKindPresetFrame = 10;  // program -> recorder, 40 bytes

}  // namespace q840::audio

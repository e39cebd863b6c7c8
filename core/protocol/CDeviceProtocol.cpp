/*
 * Runs 64-byte request and reply exchanges with a device over one of two HID channels, and builds
 * the command operations on top of them. Each command operation fills a zeroed CommandReport and
 * hands it to Exchange. Exchange takes the command or light lock and runs Transaction (pauses,
 * flush and up to two tries) or StreamingTransaction. It then turns the reply's status byte into a
 * result code. Chunked reads and writes split a buffer into packets of the channel's chunk size,
 * addressed at base plus offset. Shared atomics (channel, chunk size, open, muted, busy and the
 * give-up thread) are read on every exchange, and the I/O lock is taken separately for each write
 * phase and each read phase.
 */
#include "core/protocol/CDeviceProtocol.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#ifdef __linux__
#include <sys/prctl.h>
#endif

#include "core/base/DebugLine.h"

namespace q840::protocol {

namespace {

// Zero or negative waits return at once. On Linux the first call on each thread sets that thread's
// timer slack to 1 ns (a thread_local flag), so a 10 ms pause stays near 10 ms.
void Pause(int milliseconds) {
    if (milliseconds <= 0) {
        return;
    }
#ifdef __linux__
    // The pauses add up on every write sequence; the default timer slack would stretch each one.
    thread_local bool tightened = false;
    if (!tightened) {
        prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
        tightened = true;
    }
#endif
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

// Two lines of 32 bytes, groups of four bytes separated by three spaces after the first three
// groups and two after the others.
void TraceReport(const char* title, const uint8_t* bytes) {
    // Tracing costs nothing beyond this check unless debug lines are enabled.
    if (!DebugLinesEnabled()) {
        return;
    }
    OutputDebugLine(title);
    // Reads 64 bytes from bytes. The callers pass zero-filled kReportSize copies, so a short
    // command or reply still prints whole.
    for (int half = 0; half < 2; ++half) {
        const uint8_t* b = bytes + half * 32;
        DebugLine(
            "%02x %02x %02x %02x   %02x %02x %02x %02x   %02x %02x %02x %02x   %02x %02x %02x %02x"
            "  %02x %02x %02x %02x  %02x %02x %02x %02x  %02x %02x %02x %02x  %02x %02x %02x %02x",
            b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13],
            b[14], b[15], b[16], b[17], b[18], b[19], b[20], b[21], b[22], b[23], b[24], b[25],
            b[26], b[27], b[28], b[29], b[30], b[31]);
    }
}

// memset clears padding and every payload byte, so unused bytes go out as zero; only the report id
// and command code are set.
CommandReport EmptyReport(Command code) {
    CommandReport report;
    std::memset(&report, 0, sizeof report);
    report.reportId = kCommandReportId;
    report.code = static_cast<uint8_t>(code);
    return report;
}

// Only the low 16 bits reach the packet: 0x1234 gives addressLow 0x34 and addressHigh 0x12, and
// anything above 0xFFFF wraps.
void SetAddress(CommandReport& report, uint32_t address) {
    report.addressLow = static_cast<uint8_t>(address & 0xFF);
    report.addressHigh = static_cast<uint8_t>((address >> 8) & 0xFF);
}

// Clears busy on every way out of a transaction.
struct BusyScope {
    // Holds m_busy at 1 for the life of a transaction. StreamLight reads it through IsBusy to drop
    // light chunks meanwhile; only the flag's own value matters, so relaxed order is enough.
    explicit BusyScope(std::atomic<uint8_t>& flag) : busy(flag) {
        busy.store(1, std::memory_order_relaxed);
    }
    ~BusyScope() { busy.store(0, std::memory_order_relaxed); }
    std::atomic<uint8_t>& busy;
};

}  // namespace

CDeviceProtocol::CDeviceProtocol() = default;

// Clearing m_open first makes any later Transaction return "no reply" before it touches a channel.
CDeviceProtocol::~CDeviceProtocol() {
    m_busy.store(0);
    m_open.store(false);
    // Wake anything still waiting on the channels before they go away.
    m_primary.Close();
    m_receiver.Close();
}

// SetChannel(2) gives channel 1 with 24-byte chunks; 0, 1 or any other value gives the primary
// channel with 56-byte chunks.
void CDeviceProtocol::SetChannel(int type) {
    if (type == 2) {
        m_channel.store(kReceiverChannel);
        m_chunkSize.store(kReceiverChunk);
    } else {
        m_channel.store(kPrimaryChannel);
        m_chunkSize.store(kPrimaryChunk);
    }
}

// 512 is accepted, while 513 and any negative size are refused and leave the old value.
// ReadColourSlots uses a third of it (512 / 3 = 170).
bool CDeviceProtocol::SetTransferSize(int size) {
    if (size < 0 || size > kMaxTransferSize) {
        return false;
    }
    m_transferSize.store(static_cast<uint16_t>(size));
    return true;
}

// Copied whole under the mutex, so a transaction's GetTiming sees one consistent set even while
// another thread changes it.
void CDeviceProtocol::SetTiming(const Timing& timing) {
    std::lock_guard<std::mutex> lock(m_timingMutex);
    m_timing = timing;
}

CDeviceProtocol::Timing CDeviceProtocol::GetTiming() const {
    std::lock_guard<std::mutex> lock(m_timingMutex);
    return m_timing;
}

// Decided from m_channel on each call. Transactions call it under the I/O lock, which is also what
// guards swapping the channel handles.
hid::CHidDevice& CDeviceProtocol::CurrentChannel() {
    return OnReceiver() ? m_receiver : m_primary;
}

int CDeviceProtocol::Transaction(const uint8_t* command, size_t length, uint8_t* reply,
                                 size_t replyLength, size_t* count) {
    // Muted returns before busy is set and before *count is reset. CheckDataLength skips its check
    // while muted, so the zero count does no harm.
    if (m_muted.load()) {
        return kResultOk;
    }
    BusyScope busy(m_busy);
    if (count) {
        *count = 0;
    }
    if (!m_open.load()) {
        return kResultNoReply;
    }
    // The command goes into a zeroed 64-byte buffer: shorter commands are zero-padded, longer ones
    // cut.
    uint8_t report[kReportSize] = {};
    std::memcpy(report, command, std::min(length, kReportSize));
    TraceReport("命令", report);
    const Timing timing = GetTiming();

    int result = kResultNoReply;
    bool readPhaseRan = false;
    // At most two tries, each a pause, flush and write, then a pause and one read. A failed write
    // ends at once with no second try.
    for (int attempt = 0; attempt < 2; ++attempt) {
        readPhaseRan = false;  // the reply is traced only after the last attempt's read
        Pause(timing.pauseMs);
        bool written = false;
        {
            // The I/O lock is dropped between the write and read phases, so other holders of it
            // can run in between. The read phase then picks channel and timeout afresh.
            std::lock_guard<std::recursive_mutex> io(m_ioLock);
            const int timeout = OnReceiver() ? timing.receiverTimeoutMs : timing.primaryTimeoutMs;
            hid::CHidDevice& channel = CurrentChannel();
            // Flushing before each write is meant to keep a report still queued from earlier out
            // of this read.
            channel.FlushQueue();
            written = channel.WriteReport(report, kReportSize, nullptr, timeout);
        }
        if (!written) {
            result = kResultWriteFailed;
            break;
        }
        // Held to the end of this loop iteration, covering the read and the echo checks.
        std::lock_guard<std::recursive_mutex> io(m_ioLock);
        Pause(timing.pauseMs);
        const bool onReceiver = OnReceiver();
        const int timeout = onReceiver ? timing.receiverTimeoutMs : timing.primaryTimeoutMs;
        size_t got = 0;
        const bool read = CurrentChannel().ReadReport(reply, replyLength, &got, timeout);
        if (count) {
            *count = got;
        }
        readPhaseRan = true;
        result = read ? kResultOk : kResultNoReply;
        // The reply must echo the command code at the same offset as in the command. A zero
        // replyLength reads as echo 0.
        const size_t kEcho = offsetof(CommandReport, code);
        const uint8_t echo = replyLength > kEcho ? reply[kEcho] : 0;
        // A matching echo keeps the read's own result: Ok when the read succeeded.
        if (echo == report[kEcho]) {
            break;
        }
        // Only on the receiver channel does this echo mean the mouse is unreachable; it ends the
        // loop without a second try.
        if (onReceiver && echo == kReplyUnreachable) {
            result = kResultUnreachable;
            break;
        }
        // Two mismatched replies end as "no reply", even when both reads succeeded.
        if (attempt == 1) {
            // A reply to something else is no reply: its bytes must not reach the caller as data.
            result = kResultNoReply;
        }
    }
    // No trace when the first write failed, since reply was never read.
    if (readPhaseRan) {
        uint8_t shown[kReportSize] = {};
        std::memcpy(shown, reply, std::min(replyLength, kReportSize));
        TraceReport("返回", shown);
    }
    return result;
}

// Unlike Transaction: no mute check, no pauses, no flush, one write only, and the shorter stream
// time-outs. A failed write returns at once.
int CDeviceProtocol::StreamingTransaction(const uint8_t* command, size_t length, uint8_t* reply,
                                          size_t replyLength, size_t* count) {
    BusyScope busy(m_busy);
    if (count) {
        *count = 0;
    }
    if (!m_open.load()) {
        return kResultNoReply;
    }
    uint8_t report[kReportSize] = {};
    std::memcpy(report, command, std::min(length, kReportSize));
    const Timing timing = GetTiming();
    {
        std::lock_guard<std::recursive_mutex> io(m_ioLock);
        const int timeout =
            OnReceiver() ? timing.streamReceiverTimeoutMs : timing.streamPrimaryTimeoutMs;
        if (!CurrentChannel().WriteReport(report, kReportSize, nullptr, timeout)) {
            return kResultWriteFailed;
        }
    }
    std::lock_guard<std::recursive_mutex> io(m_ioLock);
    const bool onReceiver = OnReceiver();
    const int timeout = onReceiver ? timing.streamReceiverTimeoutMs : timing.streamPrimaryTimeoutMs;
    const size_t kEcho = offsetof(CommandReport, code);
    int result = kResultNoReply;
    // The second try only reads again, without rewriting, so one unrelated queued report can be
    // skipped.
    for (int attempt = 0; attempt < 2; ++attempt) {
        size_t got = 0;
        const bool read = CurrentChannel().ReadReport(reply, replyLength, &got, timeout);
        if (count) {
            *count = got;
        }
        result = read ? kResultOk : kResultNoReply;
        const uint8_t echo = replyLength > kEcho ? reply[kEcho] : 0;
        if (echo == report[kEcho]) {
            break;
        }
        if (onReceiver && echo == kReplyUnreachable) {
            return kResultUnreachable;
        }
        if (attempt == 1) {
            result = kResultNoReply;
        }
    }
    return result;
}

// Records one thread only. A second scope replaces the first, and either destructor ends both (not
// nested).
CDeviceProtocol::GiveUpScope::GiveUpScope(CDeviceProtocol& protocol) : m_protocol(protocol) {
    m_protocol.m_gaveUp.store(false);
    m_protocol.m_giveUpThread.store(std::this_thread::get_id());
}

// A default thread id matches no running thread, so Exchange's inScope is false afterwards.
CDeviceProtocol::GiveUpScope::~GiveUpScope() {
    m_protocol.m_giveUpThread.store(std::thread::id());
    m_protocol.m_gaveUp.store(false);
}

int CDeviceProtocol::Exchange(CommandReport& report, ReplyReport& reply, LockKind lock,
                              bool streaming, size_t* received) {
    SealReport(report);
    // Zeroing first means a given-up or failed exchange leaves no bytes of an earlier reply, and a
    // status of 0 never maps to an error.
    std::memset(&reply, 0, sizeof reply);
    const bool inScope = m_giveUpThread.load() == std::this_thread::get_id();
    if (inScope && m_gaveUp.load()) {
        return kResultNoReply;
    }
    const auto* bytes = reinterpret_cast<const uint8_t*>(&report);
    auto* replyBytes = reinterpret_cast<uint8_t*>(&reply);
    int result = kResultNoReply;
    {
        // LockKind::None takes neither lock (WriteShootArea); only the I/O lock inside the
        // transaction applies.
        std::unique_lock<std::recursive_mutex> held;
        if (lock == LockKind::Command) {
            held = std::unique_lock<std::recursive_mutex>(m_commandLock);
        } else if (lock == LockKind::Light) {
            held = std::unique_lock<std::recursive_mutex>(m_lightLock);
        }
        size_t count = 0;
        result = streaming
                     ? StreamingTransaction(bytes, kReportSize, replyBytes, kReportSize, &count)
                     : Transaction(bytes, kReportSize, replyBytes, kReportSize, &count);
        if (received) {
            *received = count;
        }
    }
    // Only "no reply" and a failed write give up; unreachable and the status errors do not. For
    // example, if a ReadSettings packet times out twice in scope, the next Exchange of that thread
    // returns "no reply" without I/O.
    if (inScope && (result == kResultNoReply || result == kResultWriteFailed) && !IsMuted()) {
        m_gaveUp.store(true);
    }
    // Status is mapped only on success, so FF becomes -102 and FE becomes -103, as the header
    // lists.
    if (result == kResultOk) {
        if (reply.status == kStatusErrorFF) {
            return kResultStatusFF;
        }
        if (reply.status == kStatusErrorFE) {
            return kResultStatusFE;
        }
    }
    return result;
}

// The reply must hold the data header plus the bytes asked for: 24 bytes after an 8-byte header
// needs 32 received, and 31 becomes "no reply".
int CDeviceProtocol::CheckDataLength(int result, size_t received, size_t length) const {
    if (result == kResultOk && !IsMuted() && received < offsetof(ReplyReport, data) + length) {
        return kResultNoReply;
    }
    return result;
}

int CDeviceProtocol::SimpleCommand(Command code, ReplyReport* replyOut) {
    CommandReport report = EmptyReport(code);
    ReplyReport reply{};
    const int result = Exchange(report, reply, LockKind::Command);
    if (replyOut) {
        *replyOut = reply;
    }
    return result;
}

int CDeviceProtocol::ChunkedRead(Command code, uint8_t* destination, size_t length, uint32_t base,
                                 size_t chunk) {
    if (length > 0 && destination == nullptr) {
        return kResultNoReply;
    }
    // Clamping to 1..kMaxPayload keeps a zero chunk from looping forever and keeps each packet
    // within the payload.
    chunk = std::clamp<size_t>(chunk, 1, kMaxPayload);
    // One report for the whole operation: what a packet leaves behind stays in the next one.
    CommandReport report = EmptyReport(code);
    ReplyReport reply{};
    // Reading 34 bytes with 24-byte chunks sends offset 0 for 24 bytes, then offset 24 for 10.
    for (size_t offset = 0; offset < length; offset += chunk) {
        const size_t n = std::min(chunk, length - offset);
        report.length = static_cast<uint8_t>(n);
        SetAddress(report, base + static_cast<uint32_t>(offset));
        size_t received = 0;
        const int exchanged = Exchange(report, reply, LockKind::Command, false, &received);
        const int result = CheckDataLength(exchanged, received, n);
        if (result != kResultOk) {
            return result;
        }
        // Copied only after the length check passes. On failure the earlier chunks stay written
        // and the rest of destination is untouched.
        std::memcpy(destination + offset, reply.data, n);
    }
    return kResultOk;
}

int CDeviceProtocol::ChunkedWrite(Command code, const uint8_t* data, size_t length, uint32_t base,
                                  size_t chunk, LockKind lock) {
    if (length > 0 && data == nullptr) {
        return kResultNoReply;
    }
    chunk = std::clamp<size_t>(chunk, 1, kMaxPayload);
    CommandReport report = EmptyReport(code);
    ReplyReport reply{};
    // No reply-length check here: a write succeeds on result Ok alone. A shorter last chunk leaves
    // the previous chunk's bytes after n in the payload.
    for (size_t offset = 0; offset < length; offset += chunk) {
        const size_t n = std::min(chunk, length - offset);
        report.length = static_cast<uint8_t>(n);
        SetAddress(report, base + static_cast<uint32_t>(offset));
        std::memcpy(report.payload, data + offset, n);
        const int result = Exchange(report, reply, lock);
        if (result != kResultOk) {
            return result;
        }
    }
    return kResultOk;
}

int CDeviceProtocol::Begin() {
    return SimpleCommand(Command::Begin);
}

int CDeviceProtocol::End() {
    // The wait is the configured pauseMs, not a fixed 10 ms.
    Pause(GetTiming().pauseMs);
    return SimpleCommand(Command::End);
}

int CDeviceProtocol::ReadInfo(uint8_t* record) {
    return ChunkedRead(Command::ReadInfo, record, kInfoRecordSize, 0, GetChunkSize());
}

int CDeviceProtocol::WriteInfo(const uint8_t* record) {
    if (record == nullptr) {
        return kResultNoReply;
    }
    // Always one 34-byte packet, whatever the channel's chunk size.
    CommandReport report = EmptyReport(Command::WriteInfo);
    report.length = kInfoRecordSize;
    std::memcpy(report.payload, record, kInfoRecordSize);
    ReplyReport reply{};
    return Exchange(report, reply, LockKind::Command);
}

int CDeviceProtocol::ReadSettings(uint8_t* destination, int length, int start) {
    return ChunkedRead(Command::ReadSettings, destination, length > 0 ? size_t(length) : 0,
                       static_cast<uint32_t>(start), GetChunkSize());
}

int CDeviceProtocol::WriteSettings(const uint8_t* data, int length, int start) {
    return ChunkedWrite(Command::WriteSettings, data, length > 0 ? size_t(length) : 0,
                        static_cast<uint32_t>(start), GetChunkSize(), LockKind::Command);
}

int CDeviceProtocol::ReadKeyTable(uint8_t* destination) {
    return ChunkedRead(Command::ReadKeyTable, destination, GetTransferSize(), 0, GetChunkSize());
}

int CDeviceProtocol::WriteKeyTable(const uint8_t* data, int bank) {
    // The bank is checked before any I/O; only 0 is accepted.
    if (bank != 0) {
        return kResultBadBank;
    }
    return ChunkedWrite(Command::WriteKeyTable, data, GetTransferSize(), 0, GetChunkSize(),
                        LockKind::Command);
}

int CDeviceProtocol::ReadBanked(uint8_t* destination, int length, int bank, int stride) {
    // The address is bank times stride: bank 2 with stride 256 starts at 512 (low 0x00, high
    // 0x02).
    return ChunkedRead(Command::ReadBanked, destination, length > 0 ? size_t(length) : 0,
                       static_cast<uint32_t>(bank * stride), GetChunkSize());
}

int CDeviceProtocol::WriteBanked(const uint8_t* data, int length, int bank, int stride) {
    // Uses the light lock, so it serialises with StreamLight rather than with the command-lock
    // operations.
    return ChunkedWrite(Command::WriteBanked, data, length > 0 ? size_t(length) : 0,
                        static_cast<uint32_t>(bank * stride), GetChunkSize(), LockKind::Light);
}

int CDeviceProtocol::StreamLight(const uint8_t* data, int length) {
    if (length > 0 && data == nullptr) {
        return kResultNoReply;
    }
    const size_t total = length > 0 ? size_t(length) : 0;
    // The channel's chunk size is used as is, without the clamp of the chunked helpers.
    const size_t chunk = GetChunkSize();
    CommandReport report = EmptyReport(Command::StreamLight);
    ReplyReport reply{};
    for (size_t offset = 0; offset < total; offset += chunk) {
        const size_t n = std::min(chunk, total - offset);
        report.length = static_cast<uint8_t>(n);
        SetAddress(report, static_cast<uint32_t>(offset));
        std::memcpy(report.payload, data + offset, n);
        // Checked before each chunk: a skipped chunk counts as sent, and StreamLight can still
        // return success.
        if (IsBusy()) {
            // A light frame is worth less than the transaction that runs; the next frame follows.
            DebugLine("放弃灯光数据");
            continue;
        }
        const int result = Exchange(report, reply, LockKind::Light, true);
        if (result != kResultOk) {
            return result;
        }
    }
    return kResultOk;
}

int CDeviceProtocol::WriteMacroArea(const uint8_t* data, int length) {
    return ChunkedWrite(Command::WriteMacroArea, data, length > 0 ? size_t(length) : 0, 0,
                        GetChunkSize(), LockKind::Command);
}

int CDeviceProtocol::WriteShootArea(const uint8_t* data, int length) {
    // Always kMaxPayload-byte packets, even on the receiver channel, and no command or light lock.
    return ChunkedWrite(Command::WriteShootArea, data, length > 0 ? size_t(length) : 0, 0,
                        kMaxPayload, LockKind::None);
}

int CDeviceProtocol::ReadStatus(uint8_t* destination, int length, int address) {
    // Asking for 100 bytes reads 56; zero or negative reads none, and destination may then be
    // null.
    const size_t n = std::min<size_t>(length > 0 ? size_t(length) : 0, kMaxPayload);
    if (n > 0 && destination == nullptr) {
        return kResultNoReply;
    }
    CommandReport report = EmptyReport(Command::ReadStatus);
    report.length = static_cast<uint8_t>(n);
    SetAddress(report, static_cast<uint32_t>(address));
    ReplyReport reply{};
    size_t received = 0;
    const int exchanged = Exchange(report, reply, LockKind::Command, false, &received);
    const int result = CheckDataLength(exchanged, received, n);
    if (result == kResultOk && n > 0) {
        std::memcpy(destination, reply.data, n);
    }
    return result;
}

int CDeviceProtocol::ReadColourSlots(uint8_t* destination) {
    // A third of the transfer size, rounded down: 512 gives 170 bytes.
    return ChunkedRead(Command::ReadColourSlots, destination, GetTransferSize() / 3, 0,
                       GetChunkSize());
}

int CDeviceProtocol::LightControl() {
    return SimpleCommand(Command::LightControl);
}

bool CDeviceProtocol::LinkCheck() {
    if (!OnReceiver()) {
        return true;
    }
    ReplyReport reply{};
    const int result = SimpleCommand(Command::LinkCheck, &reply);
    // data[0] is the reply byte the header calls byte 8.
    return result == kResultOk && reply.data[0] == kLinkUp;
}

int CDeviceProtocol::SendRaw(uint8_t code, uint16_t address, uint8_t length, const uint8_t* payload,
                             size_t payloadLength, uint8_t* replyOut) {
    // The code is cast unchecked, and length is sent as given, independent of payloadLength. The
    // payload copy is cut to kMaxPayload.
    CommandReport report = EmptyReport(static_cast<Command>(code));
    report.length = length;
    SetAddress(report, address);
    if (payload) {
        std::memcpy(report.payload, payload, std::min(payloadLength, kMaxPayload));
    }
    ReplyReport reply{};
    const int result = Exchange(report, reply, LockKind::Command);
    // The whole reply is copied even on failure. Exchange zeroed it first, so a failed exchange
    // yields zeros.
    if (replyOut) {
        std::memcpy(replyOut, &reply, kReportSize);
    }
    return result;
}

}  // namespace q840::protocol

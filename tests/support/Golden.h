#pragma once

// Golden transcripts: what the program sent the simulated mouse for one user action, and what it
// left on disk, as text compared with a file kept in the repository (tests/<area>/golden/). One
// byte of difference fails the test with the lines that differ.
//
// Q840_UPDATE_GOLDEN=1 in the environment rewrites the files instead of comparing them: after a
// change of behaviour made on purpose, run the tests once with it and let the review read the
// files' diff.
//
// What is not the same from one run to the next is replaced before the comparison: the
// time-based names of profiles and macros ("2024_02_01_09_05_03_007") by <ID1>, <ID2>, ... in the
// order they first appear, and the test's temporary folders by names the test gives them. The
// mouse's status reads (0x1A) are left out: the window's battery timer sends them whenever it
// is due. No Qt, so q840ctl's tests use it too.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/profile/PendingWrites.h"
#include "core/sim/Transcript.h"

namespace q840::test {

namespace golden_detail {

inline std::string Hex(const uint8_t* bytes, size_t n) {
    static const char* const kDigits = "0123456789abcdef";
    std::string text;
    for (size_t i = 0; i < n; ++i) {
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 0x0F];
    }
    return text;
}

inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

inline std::string ReadText(const std::filesystem::path& file, bool* found = nullptr) {
    std::ifstream in(file, std::ios::binary);
    if (found != nullptr) {
        *found = bool(in);
    }
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace golden_detail

// The status command, which the battery timer sends on its own schedule.
inline constexpr uint8_t kGoldenStatusCommand = 0x1A;

// The exchanges of a transcript, one line each, in order:
//   "> 04 cccc 06 38 0000 00 | payload"  a command: report ID, checksum, code, length, address,
//                                        0, then the payload without its trailing zero bytes
//                                        (no "|" when that leaves nothing; "/N" at the end when
//                                        the report is not 64 bytes long)
//   "< 00"                               a reply: its status byte
//   "! 0401"                             an event report of the mouse (its code, as sent)
// A channel other than the cable is named first ("[receiver] > ...").
inline std::string TranscriptText(const std::vector<sim::TranscriptEntry>& entries) {
    using golden_detail::Hex;
    std::string text;
    for (const sim::TranscriptEntry& e : entries) {
        const std::vector<uint8_t>& b = e.bytes;
        const bool command = e.direction == sim::Direction::HostToDevice;
        if ((e.kind == sim::ReportKind::Command || e.kind == sim::ReportKind::Reply) &&
            b.size() > 3 && b[3] == kGoldenStatusCommand) {
            continue;
        }
        std::string line = e.channel == "cable" ? "" : "[" + e.channel + "] ";
        if (e.kind == sim::ReportKind::Reply) {
            line +=
                b.size() > 7 ? "< " + Hex(&b[7], 1) : "< short reply " + Hex(b.data(), b.size());
        } else if (e.kind == sim::ReportKind::Event) {
            line += "! " +
                    Hex(b.data() + std::min<size_t>(1, b.size()), b.size() > 1 ? b.size() - 1 : 0);
        } else if (command && b.size() >= 8) {
            size_t end = b.size();
            while (end > 8 && b[end - 1] == 0) {
                --end;
            }
            line += (e.kind == sim::ReportKind::SetOutputReport ? "> output " : "> ") +
                    Hex(&b[0], 1) + " " + Hex(&b[1], 2) + " " + Hex(&b[3], 1) + " " +
                    Hex(&b[4], 1) + " " + Hex(&b[5], 2) + " " + Hex(&b[7], 1);
            if (end > 8) {
                line += " | " + Hex(&b[8], end - 8);
            }
            if (b.size() != 64) {
                line += " /" + std::to_string(b.size());
            }
        } else {
            line += "> short " + Hex(b.data(), b.size());
        }
        text += line + "\n";
    }
    return text;
}

// A file's text under a heading, or "(none)" when there is no such file.
inline std::string FileSection(const std::string& heading, const std::filesystem::path& file) {
    bool found = false;
    std::string text = golden_detail::ReadText(file, &found);
    if (!found) {
        return "## " + heading + "\n(none)\n";
    }
    if (!text.empty() && text.back() != '\n') {
        text += "\n(no newline at the end)\n";
    }
    return "## " + heading + "\n" + text;
}

// The profile file and its marks file (".pending") after an action.
inline std::string ProfileSections(const std::filesystem::path& profile) {
    return FileSection("profile " + profile.filename().string(), profile) +
           FileSection("pending", profile::PendingWrites::MarkFileOf(profile));
}

// The text with the given folders (longest first) and the time-based names replaced.
inline std::string NormaliseGolden(std::string text,
                                   std::vector<std::pair<std::string, std::string>> folders) {
    std::sort(folders.begin(), folders.end(),
              [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
    for (const auto& [folder, name] : folders) {
        if (folder.empty()) {
            continue;
        }
        for (size_t at = text.find(folder); at != std::string::npos;
             at = text.find(folder, at + name.size())) {
            text.replace(at, folder.size(), name);
        }
    }
    static const std::regex kId(R"(\d{4}_\d\d_\d\d_\d\d_\d\d_\d\d_\d{3})");
    std::map<std::string, std::string> names;
    std::string out;
    auto last = text.cbegin();
    for (std::sregex_iterator it(text.cbegin(), text.cend(), kId), end; it != end; ++it) {
        const std::string id = it->str();
        auto [slot, added] = names.emplace(id, "");
        if (added) {
            slot->second = "<ID" + std::to_string(names.size()) + ">";
        }
        out.append(last, (*it)[0].first);
        out += slot->second;
        last = (*it)[0].second;
    }
    out.append(last, text.cend());
    return out;
}

// The differing lines of two texts: the common head and tail are skipped, the rest shown as
// "- expected" / "+ actual" with the line number where it starts.
inline std::string GoldenDiff(const std::string& expected, const std::string& actual) {
    const std::vector<std::string> a = golden_detail::Lines(expected);
    const std::vector<std::string> b = golden_detail::Lines(actual);
    size_t head = 0;
    while (head < a.size() && head < b.size() && a[head] == b[head]) {
        ++head;
    }
    size_t tail = 0;
    while (tail < a.size() - head && tail < b.size() - head &&
           a[a.size() - 1 - tail] == b[b.size() - 1 - tail]) {
        ++tail;
    }
    std::ostringstream out;
    out << "from line " << head + 1 << ":\n";
    constexpr size_t kShown = 40;
    if (head > 0) {
        out << "  " << a[head - 1] << "\n";
    }
    for (size_t i = head; i < a.size() - tail && i < head + kShown; ++i) {
        out << "- " << a[i] << "\n";
    }
    for (size_t i = head; i < b.size() - tail && i < head + kShown; ++i) {
        out << "+ " << b[i] << "\n";
    }
    if (a.size() - tail - head > kShown || b.size() - tail - head > kShown) {
        out << "  (more lines differ)\n";
    }
    if (head == a.size() && head == b.size()) {
        out << "  (the lines are the same: the texts differ in their line ends)\n";
    }
    return out.str();
}

// Compares `actual` with the golden file, or rewrites the file when Q840_UPDATE_GOLDEN=1.
inline ::testing::AssertionResult MatchesGolden(const std::filesystem::path& file,
                                                const std::string& actual) {
    const char* update = std::getenv("Q840_UPDATE_GOLDEN");
    if (update != nullptr && std::string(update) == "1") {
        std::filesystem::create_directories(file.parent_path());
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << actual;
        out.close();
        if (!out) {
            return ::testing::AssertionFailure() << file.string() << " could not be written";
        }
        return ::testing::AssertionSuccess();
    }
    bool found = false;
    const std::string expected = golden_detail::ReadText(file, &found);
    if (!found) {
        return ::testing::AssertionFailure()
               << file.string() << " is missing (Q840_UPDATE_GOLDEN=1 writes it); this run gave:\n"
               << actual;
    }
    if (expected == actual) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << file.string() << " differs (Q840_UPDATE_GOLDEN=1 rewrites it), "
           << GoldenDiff(expected, actual);
}

}  // namespace q840::test

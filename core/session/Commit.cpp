/*
 * Answers whether a commit wrote or failed an area by a linear search of the result's lists, and
 * keeps the WriteAhead marks. The constructor saves the disk marks and at once adds the wanted
 * areas to them. Note and Keep change only the marks held in memory, and Settle writes those marks
 * back once.
 */
#include "core/session/Commit.h"

#include <algorithm>

#include "core/base/DebugLine.h"

namespace q840::session {

namespace {

bool Contains(const std::vector<profile::PendingArea>& areas, profile::PendingArea a) {
    return std::find(areas.begin(), areas.end(), a) != areas.end();
}

}  // namespace

bool CommitResult::Wrote(Area a) const {
    return Contains(written, a);
}

bool CommitResult::Failed(Area a) const {
    return Contains(failed, a);
}

WriteAhead::WriteAhead(profile::PendingWrites& pending, uint8_t wanted,
                       const std::function<void()>& observer)
    : m_pending(pending), m_observer(observer), m_before(pending.Marks()) {
    // The final marks start from the marks before, not from before plus wanted, so an area the
    // commit never notes or keeps ends as it was.
    m_after = m_before;
    m_pending.SetMarks(uint8_t(m_before | wanted));
}

void WriteAhead::Note(Area a, bool ok, CommitResult& result) {
    (ok ? result.written : result.failed).push_back(a);
    Keep(a, !ok);
}

void WriteAhead::Keep(Area a, bool pending) {
    // Bit(a) is one shifted by the area's value: an area of value 2 sets or clears 0x04, leaving
    // the other areas' bits alone.
    m_after = pending ? uint8_t(m_after | Bit(a)) : uint8_t(m_after & ~Bit(a));
}

void WriteAhead::Settle() {
    m_pending.SetMarks(m_after);
    bool changed = false;
    for (Area a : {Area::Settings, Area::MacroArea, Area::ShootArea, Area::KeyTable}) {
        const bool was = (m_before & Bit(a)) != 0;
        const bool is = (m_after & Bit(a)) != 0;
        if (was != is) {
            DebugLine(is ? "write %d pending until the mouse is back" : "pending write %d done",
                      int(a));
            changed = true;
        }
    }
    // The observer runs at most once per Settle, however many marks changed, and not at all when
    // none did.
    if (changed && m_observer) {
        m_observer();
    }
}

}  // namespace q840::session

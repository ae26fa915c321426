#pragma once
// The channel meter pane: one channel strip for each member of the selected channel group (a
// slice of the members, in the group overview's rows), side by side in address order and
// scrolling. A group of many channels gets its strips a turn of the event loop at a time, in
// address order, so that showing it never holds the user-interface thread for long.
#include <climits>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "ui/views/CMeterPane.h"

namespace ui {

class CAmpChTextView;
class CChIndicatorBlock;
class IGroupAllView;

class CAmpChView : public CMeterPane {
public:
    explicit CAmpChView(CDocumentBase* document, QWidget* parent = nullptr);

    // Strips made per turn of the event loop.
    static constexpr size_t kStripsPerTurn = 64;

    // Only a channel group is taken; a new group's first strips are made at once, the others
    // in the following turns.
    bool selectGroup(const tagPROP_ADDR_BF& group);
    tagPROP_ADDR_BF getSelectedGroup() const { return m_group; }
    // The members first to end - 1 of the group's list are shown.
    void setMemberRange(int first, int end);
    void setHeader(CAmpChTextView* header);
    void setGroupAllView(IGroupAllView* overview, int row)
    {
        m_groupAll = overview;
        m_row = row;
    }
    int getRow() const { return m_row; }

    void expandAll(bool expanded);
    // Clears the item focus of every strip but the one under the key.
    void clearPaneFocusExcept(const tagPROP_ADDR_BF& key);
    // The strip of a channel, for a look under the pane's lock; null when none.
    CChIndicatorBlock* findStrip(const tagPROP_ADDR_BF& channel);

    void onPollData(IMeterDataService::CSetHandle* set) override;
    void onViewChange(IView* sender, int kind, const tagPROP_ADDR_BF& address) override;
    LRESULT onMessage(unsigned message, WPARAM wParam, LPARAM lParam) override;

protected:
    void rebuild() override;
    void clearFocusExcept(const tagPROP_ADDR_BF& key) override;
    int scrollHeight() const override;

private:
    // Makes up to kStripsPerTurn further strips with the hide flags (under the lock); when
    // memory runs out, no more are made.
    void makeStrips(HideFlags flags);
    // The next turn's strips: made, placed after the others and shown.
    void makeMoreStrips();

    using Records = std::vector<IMeterDataService::CMDValue*>;
    // A strip, its address, its record's place in the poll set, its span on the surface, the
    // flags it last took, whether it let a fresh record pass out of sight, and the cycle it was
    // last walked in.
    struct SPlace {
        CChIndicatorBlock* strip = nullptr;
        tagPROP_ADDR_BF address;
        size_t place = 0;
        int left = 0;
        int right = 0;
        uint32_t flags = 0;
        bool missed = false;
        uint64_t walked = 0;
    };
    // The places of the records of one run of the set (one bridge's, mostly), their span on
    // the surface, the run's count of flag changes when last walked, whether every strip then
    // held its record's flags, the last cycle in which a fresh record passed places of the run
    // that were not walked, and whether its places lie left to right (those in sight are then
    // found without walking the others).
    struct SRunPlaces {
        size_t begin = 0;
        size_t end = 0;
        int left = 0;
        int right = 0;
        uint32_t flagChanges = 0;
        bool settled = false;
        bool leftToRight = false;
        uint64_t passed = 0;
    };
    // Whether the noted places may still hold: the strips, their layout and the set's length
    // are those of the noting (under the lock).
    bool placesHold(const Records& records);
    // Notes every strip's record by its first place in the set (under the lock).
    void notePlaces(const Records& records);
    // Sorts the places into the set's runs; none when the runs do not cover the places one
    // after the other (under the lock).
    void notePlacesOfRuns(const IMeterDataService::CValueRuns* runs);
    // Gives the strips their records, walking only the runs in sight or whose flags moved;
    // false, and the places to be noted again, when a place no longer holds its strip's record
    // (under the lock).
    bool serve(const Records& records, const IMeterDataService::CValueRuns* runs, Span inSight);
    // Gives the strips of places first to end - 1 their records; settled tells whether each
    // of them now holds its record's flags. A place not walked since a cycle that let a fresh
    // record pass (passed) takes its record whole once in sight.
    bool servePlaces(const Records& records, size_t first, size_t end, Span inSight, uint64_t passed, bool& settled);

    // A cycle walks the strips' places rather than looking every record of the network up;
    // only the strips in sight take every fresh record, the others only a fresh change of their
    // fault and warning flags, and a strip that comes into sight after it let fresh records
    // pass takes the last one whole.
    std::vector<SPlace> m_places;
    // A run out of sight whose flags did not move since its last walk is passed by, and of such
    // a run in sight only the strips in sight are walked (a bridge's 480 strips in a row that
    // shows a few dozen); empty when the set has no runs to go by, and every place is walked.
    std::vector<SRunPlaces> m_runPlaces;
    uint32_t m_notedRunLayout = 0;
    // Counts the cycles, for the places' and runs' stamps.
    uint64_t m_cycle = 0;
    bool m_runsNoted = false;
    size_t m_notedStrips = 0;
    size_t m_notedRecords = 0;
    uint64_t m_notedLayout = 0;
    // The members to show, in address order, and the strips of the first of them, in the same
    // order (the order they show in).
    std::vector<tagPROP_ADDR_BF> m_members;
    std::vector<IIndicatorPaneBlock*> m_made;
    bool m_allExpanded = false;  // strips made from now on come expanded
    tagPROP_ADDR_BF m_group;
    int m_first = 0;
    int m_end = INT_MAX;
    int m_row = 0;
    IGroupAllView* m_groupAll = nullptr;
    CViewRegistration m_registration{this};
};

} // namespace ui

#pragma once
// The comparison of a configured DIP-switch set with the physical set read from the amplifier,
// common to every platform: each difference is graded none, minor or major, and every channel
// counts its minor and major differences. Differences of switches that serve several channels
// (gain, global options) count on each of those channels.
//
// Channels are numbered from 1; a channel outside 1 to the channel count answers false.
#include <cstddef>
#include <vector>

class CDIPSwitchSet;

class CDIPSwitchMatch {
public:
    enum EGrade { E_SAME = 0, E_MINOR = 1, E_MAJOR = 2 };

    virtual ~CDIPSwitchMatch() = default;

    virtual bool hasMajorDifference(unsigned channel) const;
    virtual bool hasAnyMajorDifference() const;
    virtual bool hasMinorDifference(unsigned channel) const;
    virtual bool hasAnyMinorDifference() const;

    unsigned getChannelCount() const { return m_nChannels; }

protected:
    explicit CDIPSwitchMatch(unsigned nChannels);

    bool isChannel(unsigned channel) const { return channel >= 1 && channel <= m_nChannels; }

    // A higher physical gain is major, a lower one minor.
    static int gradeGain(float configuredDB, float physicalDB);
    // A lower physical VPL code (a higher voltage) is major, a higher one minor.
    static int gradeVPL(unsigned configuredCode, unsigned physicalCode);
    static int gradeIfDifferent(bool configured, bool physical, EGrade grade)
    {
        return configured != physical ? grade : E_SAME;
    }
    // The second channel of a pair that the amplifier has bridged follows the first and is not
    // compared on its own.
    static bool followsItsPair(unsigned channel, const CDIPSwitchSet& physical);

    // Starts the counts of a channel; count adds one grade to them and gives it back.
    void resetCounts(unsigned channel);
    int count(unsigned channel, int grade);

    // One grade per channel, all E_SAME.
    std::vector<int> channelGrades() const { return std::vector<int>(m_nChannels, E_SAME); }
    bool channelGradeIs(const std::vector<int>& grades, unsigned channel, int grade) const
    {
        return isChannel(channel) && grades[channel - 1] == grade;
    }

private:
    unsigned m_nChannels;
    std::vector<unsigned> m_majorCounts;
    std::vector<unsigned> m_minorCounts;
};

#pragma once

#include "watch/scanrow.h"

#include <QMap>

#include <array>
#include <vector>

namespace kvt::watch {

// A scan cut into at most kBuckets equal stretches of time, per unit, for drawing: what one
// column of pixels can show. The stretches start a second long and double (neighbours merged)
// whenever a row falls past the last, so a watch of any length is read in one pass into the
// same memory. Numbers of the report never come from here: they are exact, in ScanStats.
class TimeBuckets {
public:
    static constexpr int kBuckets = 512;
    // Reply times binned for a median that is close enough to draw: 1 ms steps below 16 ms,
    // then steps of a fifth more.
    static constexpr int kReplyBins = 64;

    struct Bucket {
        quint32 polls = 0;
        quint32 answers = 0;
        quint32 silences = 0;
        quint32 bad = 0;
        qint32 replyMin = -1;
        qint32 replyMax = -1;
        std::array<quint32, kReplyBins> replyBins{};
        std::array<qint16, core::kChannels> lastCount{}; // -1: no answer in this stretch
        quint8 alarms = 0; // bit k: channel k+1 in alarm at some answer

        Bucket() { lastCount.fill(-1); }
        double replyMedian() const; // -1 without a timed answer
    };

    void add(const ScanRow &row);

    qint64 startMs() const { return m_startMs; }
    qint64 widthMs() const { return m_widthMs; }
    int used() const { return m_used; }
    // The stretches of one unit, kBuckets long (empty ones at the end); empty for a unit not seen.
    const std::vector<Bucket> &unit(int id) const;

    static int replyBin(int ms);
    static double binMs(int bin); // the middle of a bin

private:
    friend struct ReportCoder; // reportbytes.cpp
    void widen();

    bool m_started = false;
    qint64 m_startMs = 0;
    qint64 m_widthMs = 1000;
    int m_used = 0;
    QMap<int, std::vector<Bucket>> m_units;
};

} // namespace kvt::watch

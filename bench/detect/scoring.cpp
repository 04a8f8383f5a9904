#include "scoring.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace detectBench {

Tally& Tally::operator+=(const Tally& other) {
    walking += other.walking;
    onsets.insert(onsets.end(), other.onsets.begin(), other.onsets.end());
    stops.insert(stops.end(), other.stops.begin(), other.stops.end());
    onsetMoments.insert(onsetMoments.end(), other.onsetMoments.begin(), other.onsetMoments.end());
    stopMoments.insert(stopMoments.end(), other.stopMoments.begin(), other.stopMoments.end());
    stillPressMoments.insert(stillPressMoments.end(), other.stillPressMoments.begin(), other.stillPressMoments.end());
    walkingGapMoments.insert(walkingGapMoments.end(), other.walkingGapMoments.begin(), other.walkingGapMoments.end());
    still += other.still;
    stillPresses += other.stillPresses;
    sitDowns += other.sitDowns;
    running += other.running;
    stairsUp += other.stairsUp;
    stairsDown += other.stairsDown;
    walkingStrides += other.walkingStrides;
    runningStrides += other.runningStrides;
    inPlaceWalking += other.inPlaceWalking;
    inPlaceJogging += other.inPlaceJogging;
    walkingClips += other.walkingClips;
    joggingClips += other.joggingClips;
    transitionClips += other.transitionClips;
    return *this;
}

namespace {

double seconds(std::size_t reports) { return static_cast<double>(reports) * reportInterval / 1000.0; }

bool restOrTransition(int activity) { return isStill(activity) || isTransition(activity); }

// Per report: whether a key was down after it, and whether it pressed the key.
struct KeyTrack {
    std::vector<bool> down;
    std::vector<bool> pressed;

    // A span holds the key down from its press report up to, but not including, its release
    // report: press 10 and release 14 mark 10 to 13. Parts beyond the last report are cut off.
    KeyTrack(const std::vector<KeySpan>& spans, std::size_t reports) : down(reports), pressed(reports) {
        for (const KeySpan& span : spans) {
            if (span.pressReport < reports) pressed[span.pressReport] = true;
            for (std::size_t i = span.pressReport; i < std::min(span.releaseReport, reports); ++i) down[i] = true;
        }
    }
};

// A stretch of reports of one label, first to last.
struct Stretch {
    std::size_t first = 0;
    std::size_t last = 0;
    int activity = 0;
};

// Labels 1, 1, 8 give the stretches 0 to 1 and 2 to 2. The first report opens a stretch in any
// case, so back() has an element to refer to.
std::vector<Stretch> stretchesOf(const std::vector<int>& labels) {
    std::vector<Stretch> stretches;
    for (std::size_t i = 0; i < labels.size(); ++i) {
        if (i == 0 || labels[i] != labels[i - 1]) stretches.push_back(Stretch{i, i, labels[i]});
        stretches.back().last = i;
    }
    return stretches;
}

void cover(Count& count, const KeyTrack& key, std::size_t first, std::size_t last) {
    for (std::size_t i = first; i <= last; ++i) count.add(key.down[i]);
}

// The first report from `from` on with the key down; none: the report count.
std::size_t firstDown(const KeyTrack& key, std::size_t from) {
    while (from < key.down.size() && !key.down[from]) ++from;
    return from;
}

// If the key stays down to the end, the result is the report count, and the stop time then runs to
// the end of the recording.
std::size_t firstUp(const KeyTrack& key, std::size_t from) {
    while (from < key.down.size() && key.down[from]) ++from;
    return from;
}

// A stride is the gap between two lifts in a row within the stretch, scored by the run key at the
// second lift. Lifts at reports 100, 160 and 230 make two strides, scored at 160 and 230, if
// neither gap exceeds longestStrideReports. A longer gap is not counted, but its second lift still
// begins the next stride.
void scoreStrides(Count& count, const Stretch& stretch, const ReplayTimeline& timeline, const KeyTrack& runKey) {
    const Lift* previous = nullptr;
    for (const Lift& lift : timeline.lifts) {
        if (lift.report < stretch.first || lift.report > stretch.last) continue;
        if (previous != nullptr && lift.report - previous->report <= longestStrideReports)
            count.add(runKey.down[lift.report]);
        previous = &lift;
    }
}

// A bout's key-down share, its first 1.2 s left out: the key's own start is the onset's figure.
void coverBout(Count& count, const KeyTrack& key, const Stretch& stretch) {
    // A bout that ends within the settle time adds nothing to the count, so it neither raises nor
    // lowers the share.
    if (stretch.first + settleReports <= stretch.last) cover(count, key, stretch.first + settleReports, stretch.last);
}

void scoreStretch(Tally& tally, const Stretch& stretch, const GaitRecording& recording, const ReplayTimeline& timeline,
                  const KeyTrack& key, const KeyTrack* runKey) {
    const std::vector<int>& labels = recording.labels;
    const std::size_t reports = labels.size();
    switch (stretch.activity) {
        case label::walking:
            coverBout(tally.walking, key, stretch);
            for (std::size_t i = stretch.first + settleReports; i <= stretch.last; ++i) {
                if (key.down[i] || (i > stretch.first + settleReports && !key.down[i - 1])) continue;
                const std::size_t up = std::min(firstDown(key, i), stretch.last + 1);
                tally.walkingGapMoments.push_back(Moment{recording.path, i, seconds(up - i)});
            }
            if (stretch.first > 0 && restOrTransition(labels[stretch.first - 1])) {
                const std::size_t down = firstDown(key, stretch.first);
                if (down < reports) {
                    tally.onsets.push_back(seconds(down - stretch.first));
                    tally.onsetMoments.push_back(Moment{recording.path, stretch.first, tally.onsets.back()});
                }
            }
            if (stretch.last + 1 < reports && restOrTransition(labels[stretch.last + 1])) {
                const std::size_t up = firstUp(key, stretch.last + 1);
                tally.stops.push_back(seconds(up - (stretch.last + 1)));
                tally.stopMoments.push_back(Moment{recording.path, stretch.last + 1, tally.stops.back()});
            }
            if (runKey != nullptr) scoreStrides(tally.walkingStrides, stretch, timeline, *runKey);
            break;
        case label::running:
            coverBout(tally.running, key, stretch);
            if (runKey != nullptr) scoreStrides(tally.runningStrides, stretch, timeline, *runKey);
            break;
        case label::stairsUp: coverBout(tally.stairsUp, key, stretch); break;
        case label::stairsDown: coverBout(tally.stairsDown, key, stretch); break;
        case label::sittingDown: {
            const std::size_t end = std::min(stretch.last + afterSitDownReports + 1, reports);
            bool pressed = false;
            for (std::size_t i = stretch.first; i < end; ++i) pressed = pressed || key.pressed[i];
            tally.sitDowns.add(pressed);
            break;
        }
        default: break;
    }
}

void scoreStill(Tally& tally, const GaitRecording& recording, const KeyTrack& key) {
    const std::vector<int>& labels = recording.labels;
    std::size_t sinceMoving = afterMovingReports + 1;
    for (std::size_t i = 0; i < labels.size(); ++i) {
        sinceMoving = isOnTheMove(labels[i]) ? 0 : sinceMoving + 1;
        if (!isStill(labels[i]) || sinceMoving <= afterMovingReports) continue;
        tally.still.add(key.down[i]);
        if (!key.pressed[i]) continue;
        ++tally.stillPresses;
        tally.stillPressMoments.push_back(Moment{recording.path, i, seconds(firstUp(key, i) - i)});
    }
}

void scoreClip(Tally& tally, const GaitRecording& clip, const KeyTrack& key) {
    const int activity = clip.labels.front();
    if (isTransitionClip(activity)) {
        // The key track includes the rest reports after the clip, so a press that comes late is
        // found too.
        tally.transitionClips.add(std::find(key.pressed.begin(), key.pressed.end(), true) != key.pressed.end());
        return;
    }
    const auto moving = [](std::int16_t swing) { return std::abs(swing) > clipMovingSwing; };
    const auto start = std::find_if(clip.legSwing.begin(), clip.legSwing.end(), moving);
    // Counted before the search for movement is used, so that a clip without a swing above
    // clipMovingSwing still counts as a clip.
    const bool neverPressed = std::find(key.down.begin(), key.down.end(), true) == key.down.end();
    (activity == label::walkingInPlace ? tally.walkingClips : tally.joggingClips).add(neverPressed);
    if (start == clip.legSwing.end()) return;
    const auto first = static_cast<std::size_t>(start - clip.legSwing.begin());
    // Turns the reverse iterator into an index. In a clip of 100 reports with the last large swing
    // at 90, the distance to rend is 91, less one is 90. The search must succeed, since start was
    // found.
    const auto last = static_cast<std::size_t>(
        clip.legSwing.rend() - std::find_if(clip.legSwing.rbegin(), clip.legSwing.rend(), moving) - 1);
    if (first + settleReports <= last)
        cover(activity == label::walkingInPlace ? tally.inPlaceWalking : tally.inPlaceJogging, key,
              first + settleReports, last);
}

// No value when nothing was counted, to keep "not measured" apart from a share of 0.
std::optional<double> share(const Count& count) {
    if (count.of == 0) return std::nullopt;
    return static_cast<double>(count.hits) / static_cast<double>(count.of);
}

std::optional<double> percentileOf(const std::vector<double>& values, double share) {
    if (values.empty()) return std::nullopt;
    return percentile(values, share);
}

}  // namespace

Tally scoreRecording(const GaitRecording& recording, const ReplayTimeline& timeline, bool runKey) {
    Tally tally;
    const std::size_t reports = recording.labels.size();
    const KeyTrack key(timeline.keySpans, reports + (isInPlaceClip(recording.labels.front()) ||
                                                             isTransitionClip(recording.labels.front())
                                                         ? clipRestReports
                                                         : 0));
    if (isInPlaceClip(recording.labels.front()) || isTransitionClip(recording.labels.front())) {
        scoreClip(tally, recording, key);
        return tally;
    }
    const KeyTrack runKeyTrack(timeline.runKeySpans, reports);
    for (const Stretch& stretch : stretchesOf(recording.labels))
        scoreStretch(tally, stretch, recording, timeline, key, runKey ? &runKeyTrack : nullptr);
    scoreStill(tally, recording, key);
    return tally;
}

// Interpolates between the two nearest values of the sorted copy. For 1, 2, 4 and share 0.9 the
// rank is 1.8, so the result is 2 + (4 - 2) * 0.8 = 3.6. The values must not be empty, which
// percentileOf checks, and share must lie between 0 and 1.
double percentile(std::vector<double> values, double share) {
    std::sort(values.begin(), values.end());
    const double rank = share * static_cast<double>(values.size() - 1);
    const auto below = static_cast<std::size_t>(std::floor(rank));
    // With share 1 the rank is the last index, and the limit keeps the upper neighbour inside the
    // vector.
    const std::size_t above = std::min(below + 1, values.size() - 1);
    return values[below] + (values[above] - values[below]) * (rank - static_cast<double>(below));
}

Figures figuresOf(const Tally& tally) {
    Figures figures;
    figures.walkingCoverage = share(tally.walking);
    figures.onsetP50 = percentileOf(tally.onsets, 0.5);
    figures.onsetP90 = percentileOf(tally.onsets, 0.9);
    figures.stopP50 = percentileOf(tally.stops, 0.5);
    figures.stopP90 = percentileOf(tally.stops, 0.9);
    if (tally.still.of > 0) {
        // For 8000 still reports, which are 120 s or 2 minutes, 400 of them with the key down are
        // 6 s, so 3 s per minute; 5 presses make 2.5 per minute.
        const double minutes = seconds(tally.still.of) / 60.0;
        figures.stillFalseDownPerMinute = seconds(tally.still.hits) / minutes;
        figures.stillFalsePressesPerMinute = static_cast<double>(tally.stillPresses) / minutes;
    }
    figures.sitDownPressShare = share(tally.sitDowns);
    figures.runningCoverage = share(tally.running);
    figures.stairsUpCoverage = share(tally.stairsUp);
    figures.stairsDownCoverage = share(tally.stairsDown);
    figures.shiftWalkingShare = share(tally.walkingStrides);
    figures.shiftRunningShare = share(tally.runningStrides);
    figures.inPlaceWalkingCoverage = share(tally.inPlaceWalking);
    figures.inPlaceJoggingCoverage = share(tally.inPlaceJogging);
    // This figure is a number of clips, not a share, so the test on the clip counts is what tells
    // "none stayed unpressed" from "no clips".
    if (tally.walkingClips.of + tally.joggingClips.of > 0)
        figures.inPlaceClipsNeverPressed = tally.walkingClips.hits + tally.joggingClips.hits;
    figures.transitionClipsPressShare = share(tally.transitionClips);
    return figures;
}

}  // namespace detectBench

#pragma once
// DPIRange: the resolutions a sensor accepts, as a minimum and rising segments, each with its own
// step. A segment covers the values above the previous boundary (the previous segment's maximum,
// or the minimum) up to and including its own maximum, on a grid counted from that boundary; a
// value on a boundary belongs to the lower segment, and a segment's maximum is always allowed.
#include <optional>
#include <vector>

namespace cobaltine {

class DPIRange {
  public:
    struct Segment {
        int maximum = 0;
        int step = 1;
        friend bool operator==(const Segment&, const Segment&) = default;
    };

    // None unless minimum > 0, there is a segment, every step is > 0 and the maxima rise strictly
    // above the minimum. Ranges come from devices, so a bad one is a value to check, not a crash.
    [[nodiscard]] static std::optional<DPIRange> make(int minimum, std::vector<Segment> segments);

    [[nodiscard]] int minimum() const { return minimum_; }
    // The last segment's maximum.
    [[nodiscard]] int maximum() const { return segments_.back().maximum; }
    [[nodiscard]] const std::vector<Segment>& segments() const { return segments_; }

    [[nodiscard]] bool contains(int dpi) const;
    // The step of the segment `dpi` falls in.
    [[nodiscard]] int step(int dpi) const;
    // The DPI a requested real number (a slider position) snaps to; an exact tie goes up.
    [[nodiscard]] int nearest(double x) const;

    friend bool operator==(const DPIRange&, const DPIRange&) = default;

  private:
    struct Span {
        int start;
        int end;
        int step;
    };
    DPIRange(int minimum, std::vector<Segment> segments)
        : minimum_(minimum), segments_(std::move(segments)) {}
    // The segment of v: its start (exclusive), end (inclusive) and step.
    [[nodiscard]] Span span(int v) const;

    int minimum_;
    std::vector<Segment> segments_;
};

}  // namespace cobaltine

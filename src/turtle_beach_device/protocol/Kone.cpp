/*
 * Builds the report format once, on the first call, and hands every later caller a reference to
 * that same static object.
 */
#include "turtle_beach_device/protocol/Kone.h"

namespace cobaltine::turtlebeach::Kone {

const ReportFormat& format() {
    static const ReportFormat format(static_cast<int>(reportLength),
                                     {static_cast<int>(reportLength)}, {},
                                     {Bytes{readPrefix}, Bytes{writePrefix}});
    return format;
}

}  // namespace cobaltine::turtlebeach::Kone

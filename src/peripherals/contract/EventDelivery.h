#pragma once
// EventDelivery: how an opened event channel hands over its reports.
namespace cobaltine {

enum class EventDelivery {
    queued,  // reports wait in the channel until a listener takes them
    pushed,  // reports go to the channel's arrivals observers as they come
};

}  // namespace cobaltine

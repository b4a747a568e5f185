// The wizard's page list.
#include "wizard/PageOrder.h"

#include <iterator>

namespace corvane {

// Wraps std::list so that its end iterator stands for a missing node, and stepping past either
// edge yields that node.
PageOrder::Node PageOrder::Append(int16_t value) {
    return ids_.insert(ids_.end(), value);
}

PageOrder::Node PageOrder::Next(Node node) {
    return IsNone(node) ? node : std::next(node);
}

PageOrder::Node PageOrder::Previous(Node node) {
    return node == ids_.begin() ? ids_.end() : std::prev(node);
}

PageOrder::Node PageOrder::InsertBehind(Node node, int16_t value) {
    return ids_.insert(Next(node), value);
}

PageOrder::Node PageOrder::InsertBefore(Node node, int16_t value) {
    return ids_.insert(node, value);
}

void PageOrder::Remove(Node node) {
    if (!IsNone(node)) {
        ids_.erase(node);
    }
}

void PageOrder::Walk(int16_t selector, const WalkHandler& handler) {
    // The successor is read after the handler returns. A handler that removes the visited node
    // must set node to one still in the list.
    for (Node node = ids_.begin(); node != ids_.end(); node = std::next(node)) {
        handler(node, selector);
    }
}

}  // namespace corvane

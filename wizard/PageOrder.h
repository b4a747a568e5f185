// The wizard's ordered list of page ids: a doubly linked list whose nodes stay valid while other
// nodes are inserted or removed, walked with a handler that may insert behind or remove nodes.
#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <vector>

namespace corvane {

class PageOrder {
  public:
    // A node of the list; None() stands for "no node" (behind the last, before the first).
    using Node = std::list<int16_t>::iterator;

    Node None() { return ids_.end(); }
    bool IsNone(Node node) const { return node == ids_.end(); }

    void Clear() { ids_.clear(); }
    Node Append(int16_t value);
    Node First() { return ids_.begin(); }
    // The node behind / before; None() behind the last and before the first.
    Node Next(Node node);
    Node Previous(Node node);
    // The value of a node that is not None().
    static int16_t Value(Node node) { return *node; }
    // Inserts directly behind / before the node and gives the new node.
    Node InsertBehind(Node node, int16_t value);
    Node InsertBefore(Node node, int16_t value);
    // Removes the node; other nodes stay valid.
    void Remove(Node node);

    // Raises `handler` once for every node from the first in order, with the walk's selector. A
    // node that the handler inserts directly behind the visited node is visited next; one that it
    // removes (other than the visited node itself) is not visited.
    using WalkHandler = std::function<void(Node& node, int16_t selector)>;
    void Walk(int16_t selector, const WalkHandler& handler);

    // The page ids in order.
    std::vector<int16_t> Values() const { return {ids_.begin(), ids_.end()}; }

  private:
    std::list<int16_t> ids_;
};

}  // namespace corvane

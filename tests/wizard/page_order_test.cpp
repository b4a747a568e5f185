// The wizard's page list: insertion and removal around nodes, and walks that visit inserted
// nodes and skip removed ones.
#include <gtest/gtest.h>

#include "wizard/PageOrder.h"

namespace corvane {
namespace {

TEST(PageOrder, NodesStayValidAroundChanges) {
    PageOrder order;
    PageOrder::Node first = order.Append(0);
    PageOrder::Node seven = order.Append(7);
    order.Append(21);
    order.InsertBehind(first, 2);
    order.InsertBefore(seven, 5);
    EXPECT_EQ(order.Values(), (std::vector<int16_t>{0, 2, 5, 7, 21}));
    order.Remove(order.Previous(seven));
    EXPECT_EQ(PageOrder::Value(order.Previous(seven)), 2);
    EXPECT_TRUE(order.IsNone(order.Previous(first)));
    EXPECT_TRUE(order.IsNone(order.Next(order.Next(seven))));
    order.Remove(order.None());  // removing "no node" does nothing
    EXPECT_EQ(order.Values().size(), 4u);
}

TEST(PageOrder, WalkVisitsInsertedNodesAndSkipsRemovedOnes) {
    PageOrder order;
    for (int16_t id : {2, 7, 21, 23, 22}) {
        order.Append(id);
    }
    std::vector<int16_t> visited;
    order.Walk(0, [&](PageOrder::Node& node, int16_t selector) {
        EXPECT_EQ(selector, 0);
        visited.push_back(PageOrder::Value(node));
        if (PageOrder::Value(node) == 2) {
            order.InsertBehind(node, 3);  // visited next
        } else if (PageOrder::Value(node) == 3) {
            order.InsertBehind(node, 4);
        } else if (PageOrder::Value(node) == 21) {
            order.Remove(order.Next(node));  // 23: not visited
        }
    });
    EXPECT_EQ(visited, (std::vector<int16_t>{2, 3, 4, 7, 21, 22}));
    EXPECT_EQ(order.Values(), (std::vector<int16_t>{2, 3, 4, 7, 21, 22}));
}

}  // namespace
}  // namespace corvane

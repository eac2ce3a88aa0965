// The view tree as the screens use it: views moved between superviews, removed and added again,
// and subviews that outlive their superview. Each view's peer stands for its widget, so the
// test also sees whether the widgets' tree follows the views'.
#include "foundation/NSException.h"
#include "uikit/UIView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <ostream>
#include <vector>

// Failures name views by address, which is all that tells them apart.
void PrintTo(const UIView& view, std::ostream* os) { *os << "view at " << static_cast<const void*>(&view); }

namespace {

// Which peer holds which, in drawing order. Peers are only compared, never followed: a freed
// parent peer left in here is the fault some tests look for.
struct PeerTree {
    std::map<const ViewPeer*, std::vector<const ViewPeer*>> children;
    std::map<const ViewPeer*, bool> takesPointer;  // as each peer was last told

    const ViewPeer* parentOf(const ViewPeer* child) const {
        for (const auto& [parent, list] : children)
            if (std::find(list.begin(), list.end(), child) != list.end()) return parent;
        return nullptr;
    }
};

class RecordingPeer : public ViewPeer {
public:
    explicit RecordingPeer(PeerTree& tree) : tree_(tree) {}
    void setAlpha(double) override {}
    void setHidden(bool) override {}
    void setTakesPointerInput(bool takes) override { tree_.takesPointer[this] = takes; }
    void becomeFirstResponder() override {}
    void addSubview(ViewPeer& child) override {
        // A toolkit refuses a widget that is still in another one.
        EXPECT_EQ(tree_.parentOf(&child), nullptr) << "the widget was added while it still had a parent";
        tree_.children[this].push_back(&child);
    }
    void removeSubview(ViewPeer& child) override { std::erase(tree_.children[this], &child); }
    void* nativeWidget() override { return this; }

private:
    PeerTree& tree_;
};

class RecordingBackend : public UIKitBackend {
public:
    explicit RecordingBackend(PeerTree& tree) : tree_(tree) {}
    std::unique_ptr<ViewPeer> makeContainerPeer() override { return std::make_unique<RecordingPeer>(tree_); }
    std::unique_ptr<ViewPeer> makeImagePeer(const std::filesystem::path&) override { return makeContainerPeer(); }
    std::unique_ptr<WindowPeer> makeWindowPeer(const CGRect&, std::function<void()>) override { return nullptr; }
    std::optional<CGRect> mainScreenBounds() override { return std::nullopt; }

private:
    PeerTree& tree_;
};

class ViewTree : public ::testing::Test {
protected:
    void SetUp() override { UIKitBackend::install(std::make_unique<RecordingBackend>(peers)); }
    void TearDown() override { UIKitBackend::install(nullptr); }

    // The parent lists exactly these subviews, in order; each names the parent as its
    // superview; the widgets are nested the same way.
    void expectChildren(const std::shared_ptr<UIView>& parent, const std::vector<std::shared_ptr<UIView>>& children) {
        EXPECT_EQ(parent->subviews(), children);
        std::vector<const ViewPeer*> expectedPeers;
        for (const auto& child : children) {
            EXPECT_EQ(child->superview(), parent);
            expectedPeers.push_back(child->peer());
        }
        EXPECT_EQ(peers.children[parent->peer()], expectedPeers);
    }
    void expectDetached(const std::shared_ptr<UIView>& view) {
        EXPECT_EQ(view->superview(), nullptr);
        EXPECT_EQ(peers.parentOf(view->peer()), nullptr) << "its widget is still in another one";
    }

    PeerTree peers;
};

TEST_F(ViewTree, ASubviewThatOutlivesItsSuperviewIsLeftDetachedAndCanBeAddedElsewhere) {
    auto parent = std::make_shared<UIView>();
    auto kept = std::make_shared<UIView>();
    auto grandchild = std::make_shared<UIView>();
    parent->addSubview(kept);
    kept->addSubview(grandchild);
    parent.reset();

    expectDetached(kept);
    expectChildren(kept, {grandchild});
    // What a screen does when it closes after the view it stood on is gone.
    kept->removeFromSuperview();
    expectDetached(kept);

    auto next = std::make_shared<UIView>();
    next->addSubview(kept);
    expectChildren(next, {kept});
    expectChildren(kept, {grandchild});
}

TEST_F(ViewTree, AddingAViewMovesItOutOfItsSuperviewFirst) {
    auto first = std::make_shared<UIView>();
    auto second = std::make_shared<UIView>();
    auto a = std::make_shared<UIView>();
    auto b = std::make_shared<UIView>();
    first->addSubview(a);
    first->addSubview(b);

    second->addSubview(a);
    expectChildren(first, {b});
    expectChildren(second, {a});

    // Added again to the same superview, it comes to the top.
    second->addSubview(b);
    second->addSubview(a);
    expectChildren(first, {});
    expectChildren(second, {b, a});
}

TEST_F(ViewTree, ARemovedViewCanBeAddedBack) {
    auto parent = std::make_shared<UIView>();
    auto below = std::make_shared<UIView>();
    auto above = std::make_shared<UIView>();
    parent->addSubview(below);
    parent->addSubview(above);

    below->removeFromSuperview();
    expectChildren(parent, {above});
    expectDetached(below);
    below->removeFromSuperview();
    expectChildren(parent, {above});

    parent->addSubview(below);
    expectChildren(parent, {above, below});
}

TEST_F(ViewTree, AViewIsNeverAddedBelowItself) {
    auto top = std::make_shared<UIView>();
    auto middle = std::make_shared<UIView>();
    auto bottom = std::make_shared<UIView>();
    top->addSubview(middle);
    middle->addSubview(bottom);

    bottom->addSubview(top);
    bottom->addSubview(bottom);
    middle->addSubview(nullptr);
    expectDetached(top);
    expectChildren(top, {middle});
    expectChildren(middle, {bottom});
    expectChildren(bottom, {});

    // Its subviews would know it only through a pointer nobody can check.
    UIView unowned;
    EXPECT_THROW(unowned.addSubview(bottom), NSException);
    expectChildren(middle, {bottom});
}

// As in UIKit: a view all but transparent, or one whose alpha is being animated, lets the
// pointer through to what lies beneath; the launch cover relies on it.
TEST_F(ViewTree, AViewTakesNoPointerWhileNearlyTransparentOrFading) {
    auto cover = std::make_shared<UIView>();
    auto takes = [&] { return !peers.takesPointer.count(cover->peer()) || peers.takesPointer[cover->peer()]; };
    EXPECT_TRUE(cover->takesPointerInput());
    EXPECT_TRUE(takes());
    cover->setAlpha(0.005);
    EXPECT_FALSE(cover->takesPointerInput());
    EXPECT_FALSE(takes());
    cover->setAlpha(1.0);
    EXPECT_TRUE(takes());
    cover->animateAlpha(0.0, std::chrono::minutes(1), std::chrono::milliseconds(250));
    EXPECT_FALSE(cover->takesPointerInput()) << "while its fade waits for its delay";
    EXPECT_FALSE(takes());
    cover->setAlpha(1.0);  // stops the fade
    EXPECT_FALSE(cover->isAnimating());
    EXPECT_TRUE(cover->takesPointerInput());
    EXPECT_TRUE(takes());
}

}  // namespace

/*
 * Keeps a tree of views with their alpha and hidden state, and mirrors changes onto a toolkit peer
 * when there is one. Parents own their subviews; subviews know the parent weakly. A fade runs on a
 * GLib timer that steps alpha through applyAlpha: animation_ is the timer's id, 0 when none runs,
 * and fade_ holds its data. Starting a fade, setAlpha and destruction all cancel a running one
 * first, without calling its done.
 */
#include "uikit/UIView.h"

#include "foundation/NSException.h"

#include <glib.h>
#include <algorithm>
#include <utility>

namespace {
std::unique_ptr<ViewPeer> containerPeer() {
    auto* backend = UIKitBackend::current();
    return backend ? backend->makeContainerPeer() : nullptr;
}
// About 60 steps a second; a 250 ms fade takes some 16 of them.
constexpr auto kFrameInterval = std::chrono::milliseconds(16);
constexpr double kMinimumHitTestAlpha = 0.01;
}  // namespace

struct UIView::Fade {
    double from = 1.0;
    double to = 0.0;
    gint64 startUs = 0;  // monotonic time at which the fade begins, after its delay
    gint64 durationUs = 0;
    std::function<void()> done;
};

UIView::UIView() : UIView(containerPeer()) {}

UIView::UIView(std::unique_ptr<ViewPeer> peer) : peer_(std::move(peer)) {}

UIView::~UIView() {
    cancelAnimation();
    // Subviews that live on (someone else holds them) are left without a superview, their
    // widgets out of this one's.
    for (const auto& view : subviews_) {
        view->superview_.reset();
        if (peer_ && view->peer_) peer_->removeSubview(*view->peer_);
    }
}

void UIView::setAlpha(double alpha) {
    cancelAnimation();
    applyAlpha(alpha);
}

void UIView::applyAlpha(double alpha) {
    alpha_ = std::clamp(alpha, 0.0, 1.0);
    if (peer_) peer_->setAlpha(alpha_);
    updatePointerInput();
}

// A fade still waiting out its delay counts as animating, so even an opaque view lets the pointer
// through from the moment animateAlpha is called.
bool UIView::takesPointerInput() const { return animation_ == 0 && alpha_ >= kMinimumHitTestAlpha; }

void UIView::updatePointerInput() {
    if (peer_) peer_->setTakesPointerInput(takesPointerInput());
}

void UIView::setHidden(bool hidden) {
    hidden_ = hidden;
    if (peer_) peer_->setHidden(hidden);
}

void UIView::becomeFirstResponder() {
    if (peer_) peer_->becomeFirstResponder();
}

void UIView::addSubview(std::shared_ptr<UIView> view) {
    if (!view) return;
    auto self = std::static_pointer_cast<UIView>(weak_from_this().lock());
    if (!self)
        NSException::raise(NSInternalInconsistencyException, "a view takes subviews only once a shared_ptr owns it");
    // A view above itself would own itself, and never be freed.
    for (auto ancestor = self; ancestor; ancestor = ancestor->superview())
        if (ancestor == view) return;
    view->removeFromSuperview();
    view->superview_ = self;
    if (peer_ && view->peer_) peer_->addSubview(*view->peer_);
    subviews_.push_back(std::move(view));
}

void UIView::removeFromSuperview() {
    auto parent = std::exchange(superview_, {}).lock();
    if (!parent) return;
    if (parent->peer_ && peer_) parent->peer_->removeSubview(*peer_);
    auto& siblings = parent->subviews_;
    // The parent may hold the last reference; keep this view alive until the erase is done.
    auto self = std::static_pointer_cast<UIView>(shared_from_this());
    siblings.erase(std::remove(siblings.begin(), siblings.end(), self), siblings.end());
}

void UIView::cancelAnimation() {
    if (animation_ == 0) return;
    g_source_remove(animation_);
    animation_ = 0;
    fade_.reset();
    updatePointerInput();
}

void UIView::animateAlpha(double target, std::chrono::milliseconds delay, std::chrono::milliseconds duration,
                          std::function<void()> done) {
    cancelAnimation();
    fade_ = std::make_unique<Fade>();
    // The fade starts from the alpha reached so far, so replacing one midway does not make the
    // view jump.
    fade_->from = alpha_;
    fade_->to = std::clamp(target, 0.0, 1.0);
    fade_->startUs = g_get_monotonic_time() + std::chrono::microseconds(delay).count();
    // At least one microsecond, so a zero duration does not divide by zero and ends on the first
    // step after the delay.
    fade_->durationUs = std::max<gint64>(1, std::chrono::microseconds(duration).count());
    fade_->done = std::move(done);
    // The source holds a plain pointer: the view cancels the source before it goes away.
    animation_ = g_timeout_add(
        static_cast<guint>(kFrameInterval.count()),
        [](gpointer data) -> gboolean {
            auto* self = static_cast<UIView*>(data);
            Fade& f = *self->fade_;
            gint64 now = g_get_monotonic_time();
            if (now < f.startUs) return G_SOURCE_CONTINUE;
            // A fade from 1.0 to 0.0 over 250 ms, seen 100 ms after its start, has progress 0.4
            // and alpha 0.6.
            double progress = std::min(1.0, static_cast<double>(now - f.startUs) / static_cast<double>(f.durationUs));
            // applyAlpha rather than setAlpha, which would cancel the timer and free the fade
            // being read here.
            self->applyAlpha(f.from + (f.to - f.from) * progress);
            if (progress < 1.0) return G_SOURCE_CONTINUE;
            // The callback is moved out before the fade that holds it is freed, and called last,
            // with the state already idle: it can start another fade, and nothing here touches the
            // view after it.
            auto finished = std::move(f.done);
            self->animation_ = 0;
            self->fade_.reset();
            self->updatePointerInput();
            if (finished) finished();
            return G_SOURCE_REMOVE;
        },
        this);
    updatePointerInput();
}

std::string UIView::description() const { return "<UIView alpha=" + std::to_string(alpha_) + ">"; }

namespace {
std::unique_ptr<ViewPeer> imagePeer(const std::filesystem::path& image) {
    auto* backend = UIKitBackend::current();
    return backend ? backend->makeImagePeer(image) : nullptr;
}
}  // namespace

UIImageView::UIImageView(const std::filesystem::path& image) : UIView(imagePeer(image)), image_(image) {}

#pragma once

#include <atomic>
#include <cstddef>
#include <memory>

// Bounds what the page's calls hold while they wait for their replies: every live command holds
// a lease on the bytes of its arguments, given back when the command is freed, on whichever
// thread frees it. Leases outlive the budget safely.
class ArgumentBudget {
public:
    class Lease {
    public:
        ~Lease();
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        size_t bytes() const { return bytes_; }

    private:
        friend class ArgumentBudget;
        Lease(std::shared_ptr<std::atomic<size_t>> held, size_t bytes) : held_(std::move(held)), bytes_(bytes) {}
        std::shared_ptr<std::atomic<size_t>> held_;
        size_t bytes_;
    };

    explicit ArgumentBudget(size_t limit) : limit_(limit) {}

    // Null when the bytes would take what is held past the limit.
    std::unique_ptr<Lease> take(size_t bytes);

    size_t held() const { return held_->load(); }
    size_t limit() const { return limit_; }

private:
    size_t limit_;
    std::shared_ptr<std::atomic<size_t>> held_ = std::make_shared<std::atomic<size_t>>(0);
};

#include "shell/ArgumentBudget.h"

ArgumentBudget::Lease::~Lease() { held_->fetch_sub(bytes_); }

std::unique_ptr<ArgumentBudget::Lease> ArgumentBudget::take(size_t bytes) {
    size_t held = held_->load();
    do {
        if (bytes > limit_ || held > limit_ - bytes) return nullptr;
    } while (!held_->compare_exchange_weak(held, held + bytes));
    return std::unique_ptr<Lease>(new Lease(held_, bytes));
}

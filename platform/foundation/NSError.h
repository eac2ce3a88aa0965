#pragma once

#include "foundation/NSObject.h"

#include <string>

// A failure reported through a completion handler rather than raised.
class NSError : public NSObject {
public:
    NSError(std::string domain, long code, std::string localizedDescription)
        : domain_(std::move(domain)), code_(code), localizedDescription_(std::move(localizedDescription)) {}

    const std::string& domain() const { return domain_; }
    long code() const { return code_; }
    const std::string& localizedDescription() const { return localizedDescription_; }
    std::string description() const override {
        return domain_ + " " + std::to_string(code_) + ": " + localizedDescription_;
    }

private:
    std::string domain_;
    long code_;
    std::string localizedDescription_;
};

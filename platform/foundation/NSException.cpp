#include "foundation/NSException.h"

#include "foundation/NSObject.h"

NSException::NSException(std::string name, std::string reason)
    : name_(std::move(name)), reason_(std::move(reason)), what_(name_ + ": " + reason_) {}

void NSException::raise(std::string name, std::string reason) { throw NSException(std::move(name), std::move(reason)); }

std::string NSObject::description() const { return "<object>"; }

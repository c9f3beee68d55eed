/*
 * Builds a RuntimeException by moving the given message into its stored text.
 */
#include "framework/exceptions.h"

#include <utility>

namespace fw {

RuntimeException::RuntimeException(std::string message) : message_(std::move(message)) {}

}  // namespace fw

// Runs a piece of a test in a child process with a network of its own: a new network namespace
// whose loopback interface is up. A fixed port, such as a service's default one, is sure to be
// free there, and nothing the piece starts is seen from outside.
#pragma once

#include <functional>
#include <string>

namespace daredove::testing {

// The piece answers "" when all went as expected, else what went wrong; the child ends with
// it, and with it everything the piece started. A child that cannot have its own network, or
// that dies, answers what happened.
std::string in_private_network(const std::function<std::string()>& piece);

}  // namespace daredove::testing

#pragma once

#include "net/Connector.h"

#include <functional>

namespace Net {

// Makes the connector of a kind; null for a kind without one.
using ConnectorFactory = std::function<Connector*(int type, const Attribute_t& attributes, const LinkSettings& settings)>;

// The connector classes by kind (1 Wi-Fi, 2 USB, 3 serial port).
Connector* makeConnector(int type, const Attribute_t& attributes, const LinkSettings& settings);

} // namespace Net

#pragma once

// The mobile operators the connector offers and the access point name each
// one needs.

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tessaris::dialup {

// Operator display name -> access point name, ordered by name (byte order,
// so case-sensitive).
using MobileOperatorMap = std::map<std::string, std::string>;

// The built-in table.
const MobileOperatorMap& defaultMobileOperators();

// The table in force: a stored table replaces the whole default, even when
// it is empty; only its absence brings the default back.
MobileOperatorMap mobileOperators(const std::optional<MobileOperatorMap>& stored);

// The operator names in table order, for the operator list.
std::vector<std::string> operatorNames(const MobileOperatorMap& operators);

// The operator's access point name; empty for a name the table lacks.
std::string operatorApn(const MobileOperatorMap& operators, const std::string& name);

} // namespace tessaris::dialup

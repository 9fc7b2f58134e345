/*
 * Keeps the built-in operator table, and looks up names and access point names in whichever table
 * is in force.
 */
#include "operators.h"

namespace tessaris::dialup {

const MobileOperatorMap& defaultMobileOperators()
{
    // Built once, on the first call, and shared by every later call.
    static const MobileOperatorMap table{
        {"Banglalink", "blweb"},
        {"GrameenPhone", "gpinternet"},
        {"Robi (Aktel)", "internet"},
        {"Teletalk", "internet"},
        {"Warid", "internet"},
    };
    return table;
}

MobileOperatorMap mobileOperators(const std::optional<MobileOperatorMap>& stored)
{
    return stored ? *stored : defaultMobileOperators();
}

std::vector<std::string> operatorNames(const MobileOperatorMap& operators)
{
    std::vector<std::string> names;
    names.reserve(operators.size());
    for (const auto& entry : operators)
        names.push_back(entry.first);
    return names;
}

std::string operatorApn(const MobileOperatorMap& operators, const std::string& name)
{
    const auto found = operators.find(name);
    // An operator stored with an empty access point name looks the same as one the table lacks.
    return found == operators.end() ? std::string() : found->second;
}

} // namespace tessaris::dialup

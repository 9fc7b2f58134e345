#pragma once

#include <QString>

namespace Sql {

// A value put between single quotes in a statement: each quote inside it is
// doubled, so no character of the value (quotes, percent signs) can change
// the statement.
inline QString escaped(QString value)
{
    return value.replace(QLatin1Char('\''), QLatin1String("''"));
}

inline QString quoted(const QString& value)
{
    return QLatin1Char('\'') + escaped(value) + QLatin1Char('\'');
}

} // namespace Sql

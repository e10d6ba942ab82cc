#pragma once
// Errors as values for file and database calls: a result holds a value or a message.

#include <QString>
#include <optional>
#include <utility>

struct RError {
    QString message;
};

template<class T>
class TResult {
public:
    TResult(T value) : FValue(std::move(value)) { }
    TResult(RError error) : FError(std::move(error.message)) { }

    bool ok() const { return FValue.has_value(); }
    explicit operator bool() const { return ok(); }
    const T &value() const { return *FValue; }
    T &value() { return *FValue; }
    T valueOr(T fallback) const { return ok() ? *FValue : std::move(fallback); }
    const QString &error() const { return FError; }

private:
    std::optional<T> FValue;
    QString FError;
};

template<>
class TResult<void> {
public:
    TResult() = default;
    TResult(RError error) : FOk(false), FError(std::move(error.message)) { }

    bool ok() const { return FOk; }
    explicit operator bool() const { return FOk; }
    const QString &error() const { return FError; }

private:
    bool FOk = true;
    QString FError;
};

using TStatus = TResult<void>;

#pragma once
// Errors as values for file and database calls: a result holds a value or a message.

#include <QString>
#include <optional>
#include <utility>

// Most failures are only their message; a value refused as a duplicate by a unique rule of
// the database is told apart, so that it is answered like the program's own check.
enum class TErrorKind { Other, Duplicate };

struct RError {
    QString message;
    TErrorKind kind = TErrorKind::Other;
};

template<class T>
class TResult {
public:
    TResult(T value) : FValue(std::move(value)) { }
    TResult(RError error) : FError(std::move(error.message)), FKind(error.kind) { }

    bool ok() const { return FValue.has_value(); }
    explicit operator bool() const { return ok(); }
    const T &value() const { return *FValue; }
    T &value() { return *FValue; }
    T valueOr(T fallback) const { return ok() ? *FValue : std::move(fallback); }
    const QString &error() const { return FError; }
    TErrorKind errorKind() const { return FKind; }
    RError failure() const { return {FError, FKind}; } // to pass the error on unchanged

private:
    std::optional<T> FValue;
    QString FError;
    TErrorKind FKind = TErrorKind::Other;
};

template<>
class TResult<void> {
public:
    TResult() = default;
    TResult(RError error) : FOk(false), FError(std::move(error.message)), FKind(error.kind) { }

    bool ok() const { return FOk; }
    explicit operator bool() const { return FOk; }
    const QString &error() const { return FError; }
    TErrorKind errorKind() const { return FKind; }
    RError failure() const { return {FError, FKind}; }

private:
    bool FOk = true;
    QString FError;
    TErrorKind FKind = TErrorKind::Other;
};

using TStatus = TResult<void>;

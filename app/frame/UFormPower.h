#pragma once
// The right check behind the framework's own commands ("配置列..." needs ChangeColumn,
// printing and exporting need Print): lock test, right and refusal message of the user model.

#include <QString>

#include <functional>

bool FormHasPowr(const QString &key);

// Tests answer the check themselves; an empty function restores the user model.
void SetFormPowrCheckForTest(std::function<bool(const QString &key)> check);

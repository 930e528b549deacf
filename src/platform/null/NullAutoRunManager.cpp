/*
 * Autostart manager that never reports an entry and ignores every setting and update.
 */
#include "platform/null/NullAutoRunManager.h"

bool TNullAutoRunManager::IsAutoRunEnabled()
{
    return false;
}

void TNullAutoRunManager::SetStartWithWindows(bool /*AValue*/) {}

void TNullAutoRunManager::SetParameters(const std::string& /*AParameters*/) {}

void TNullAutoRunManager::UpdateRegistry() {}

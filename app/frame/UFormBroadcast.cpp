/*
 * Keeps one function-local broadcast object and emits its two reload signals.
 */
#include "UFormBroadcast.h"

TFormBroadcast &FormBroadcast()
{
    static TFormBroadcast broadcast;
    return broadcast;
}

void BroadcastStype()
{
    emit FormBroadcast().ReloadStype();
}

void BroadcastLanguage()
{
    emit FormBroadcast().ReloadLanguage();
}

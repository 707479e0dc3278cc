#pragma once
// The set of the addresses of constructed runs, and the flag the live view sets
// while it copies a document. An address read back from outside (a live-edit
// tag id) is trusted as a run only when the registry holds it.

class Run;

void RegisterLiveRun(const Run* run);
void UnregisterLiveRun(const Run* run);
bool IsLiveRun(const void* address);
bool IsLiveCloneActive();
void SetLiveCloneActive(bool active);

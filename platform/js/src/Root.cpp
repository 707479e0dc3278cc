#include "vxjs/Root.h"

#include <cstring>

namespace vxjs {
namespace {
// Every live Root, so that stopping the engine can drop them all before the context goes
// (a root that outlives its context crashes the process at exit).
RootBase* gFirst = nullptr;
}  // namespace

RootBase::RootBase(const char* label) : label_(label ? label : "JSRoot<>") {
  next_ = gFirst;
  if (gFirst) gFirst->prev_ = this;
  gFirst = this;
}

RootBase::~RootBase() {
  if (prev_) prev_->next_ = next_;
  else gFirst = next_;
  if (next_) next_->prev_ = prev_;
}

size_t RootBase::LiveCount(const char* label) {
  size_t n = 0;
  for (RootBase* r = gFirst; r; r = r->next_)
    if (r->rooted_ && std::strcmp(r->label_, label) == 0) ++n;
  return n;
}

size_t RootBase::LiveCount() {
  size_t n = 0;
  for (RootBase* r = gFirst; r; r = r->next_)
    if (r->rooted_) ++n;
  return n;
}

void RootBase::UnrootAll() {
  for (RootBase* r = gFirst; r; r = r->next_) r->DropRoot();
}

}  // namespace vxjs

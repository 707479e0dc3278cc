#include "DocumentModel/SelectionServices.h"

SelectionServices& SelectionHooks() {
    static SelectionServices services;
    return services;
}

IdleHandler::IdleHandler(const char* label, int32_t setting1, int32_t setting2, int32_t setting3,
                         int32_t setting4, bool registerNow)
    : label_(label ? label : ""), settings_{setting1, setting2, setting3, setting4} {
    if (registerNow) AddIdleHandler(this);
}

IdleHandler::~IdleHandler() {
    // The idle processor must never run a handler that is gone.
    if (IsIdleHandlerRegistered(this)) RemoveIdleHandler(this);
}

bool IsIdleHandlerRegistered(IdleHandler* handler) {
    auto hook = SelectionHooks().isIdleHandlerRegistered;
    return handler && hook && hook(handler);
}

void AddIdleHandler(IdleHandler* handler) {
    if (auto hook = SelectionHooks().addIdleHandler; handler && hook) hook(handler);
}

void RemoveIdleHandler(IdleHandler* handler) {
    if (auto hook = SelectionHooks().removeIdleHandler; handler && hook) hook(handler);
}

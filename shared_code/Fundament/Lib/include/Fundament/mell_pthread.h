/* A small POSIX-style thread interface shared by every deliverable: threads, recursive
 * mutexes, first-in first-out condition variables with timed waits, thread-local keys and
 * one-time initialisation.
 *
 * Results: 0 on success, -1 on failure; mell_pthread_once gives 22 for a null argument and
 * mell_pthread_cond_timedwait gives 60 when the time ran out. Attributes are accepted and
 * ignored; every mutex is recursive. */
#pragma once

#include "Fundament/FundamentExport.h"

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef uint32_t mell_pthread_t;          /* operating-system thread id */
typedef void* mell_pthread_mutex_t;       /* handle; MELL_PTHREAD_MUTEX_INITIALIZER creates on first use */
typedef void* mell_pthread_cond_t;        /* handle; MELL_PTHREAD_COND_INITIALIZER creates on first use */
typedef uint32_t mell_pthread_key_t;
typedef int32_t mell_pthread_attr_t;
typedef int32_t mell_pthread_mutexattr_t;
typedef int32_t mell_pthread_condattr_t;

typedef struct mell_pthread_once_t {
    int32_t done;
    int32_t counter;
} mell_pthread_once_t;

/* Absolute time of a timed wait: seconds since 1970-01-01 00:00 UTC and nanoseconds. */
typedef struct mell_timespec {
    int32_t tv_sec;
    int32_t tv_nsec;
} mell_timespec;

#define MELL_PTHREAD_MUTEX_INITIALIZER ((mell_pthread_mutex_t)(~(uintptr_t)0))
#define MELL_PTHREAD_COND_INITIALIZER ((mell_pthread_cond_t)(~(uintptr_t)0))
#define MELL_PTHREAD_ONCE_INIT { 0, -1 }
#define MELL_PTHREAD_TIMEDOUT 60
#define MELL_PTHREAD_EINVAL 22

FUNDAMENT_API int mell_pthread_create(mell_pthread_t* thread, const mell_pthread_attr_t* attr,
                                      void* (*start)(void*), void* arg);
FUNDAMENT_API void mell_pthread_exit(void* value) __attribute__((noreturn));
FUNDAMENT_API int mell_pthread_join(mell_pthread_t thread, void** value);
FUNDAMENT_API int mell_pthread_detach(mell_pthread_t thread);
FUNDAMENT_API mell_pthread_t mell_pthread_self(void);

FUNDAMENT_API int mell_pthread_mutex_init(mell_pthread_mutex_t* mutex, const mell_pthread_mutexattr_t* attr);
FUNDAMENT_API int mell_pthread_mutex_destroy(mell_pthread_mutex_t* mutex);
FUNDAMENT_API int mell_pthread_mutex_lock(mell_pthread_mutex_t* mutex);
FUNDAMENT_API int mell_pthread_mutex_unlock(mell_pthread_mutex_t* mutex);
FUNDAMENT_API int mell_pthread_mutexattr_init(mell_pthread_mutexattr_t* attr);
FUNDAMENT_API int mell_pthread_mutexattr_settype(mell_pthread_mutexattr_t* attr, int type);

FUNDAMENT_API int mell_pthread_cond_init(mell_pthread_cond_t* cond, const mell_pthread_condattr_t* attr);
FUNDAMENT_API int mell_pthread_cond_destroy(mell_pthread_cond_t* cond);
FUNDAMENT_API int mell_pthread_cond_wait(mell_pthread_cond_t* cond, mell_pthread_mutex_t* mutex);
FUNDAMENT_API int mell_pthread_cond_timedwait(mell_pthread_cond_t* cond, mell_pthread_mutex_t* mutex,
                                              const mell_timespec* abstime);
FUNDAMENT_API int mell_pthread_cond_signal(mell_pthread_cond_t* cond);
FUNDAMENT_API int mell_pthread_cond_broadcast(mell_pthread_cond_t* cond);

FUNDAMENT_API int mell_pthread_key_create(mell_pthread_key_t* key, void (*destructor)(void*));
FUNDAMENT_API int mell_pthread_key_delete(mell_pthread_key_t key);
FUNDAMENT_API void* mell_pthread_getspecific(mell_pthread_key_t key);
FUNDAMENT_API int mell_pthread_setspecific(mell_pthread_key_t key, const void* value);

FUNDAMENT_API int mell_pthread_once(mell_pthread_once_t* once, void (*init)(void));

#ifdef __cplusplus
}
#endif

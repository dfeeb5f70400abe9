/* Counts heap allocations of the process it is preloaded into; prints the count at exit to the
   file named by EMBERFLOW_ALLOC_COUNT. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static unsigned long allocations;
static void* (*realMalloc)(size_t);
static void* (*realCalloc)(size_t, size_t);
static void* (*realRealloc)(void*, size_t);

/* dlsym may itself call calloc before realCalloc is known; serve it from a small static pool. */
static char bootstrap[4096];
static size_t bootstrapUsed;

/* Hands out the pool from front to back and takes nothing back. Returns NULL when the rounded
   request no longer fits in the 4096 bytes. */
static void* bootstrapAlloc(size_t size) {
    /* Rounds up to a multiple of 16, so each piece starts at such an offset in the pool: 20
       becomes 32, 16 stays 16. */
    size = (size + 15) & ~(size_t)15;
    if (bootstrapUsed + size > sizeof bootstrap) return NULL;
    void* p = bootstrap + bootstrapUsed;
    bootstrapUsed += size;
    return p;
}

static void resolve(void) {
    static int resolving;
    /* A dlsym that allocates comes back here through calloc; the flag makes that inner call return
       at once instead of recursing. */
    if (realMalloc || resolving) return;
    resolving = 1;
    realMalloc = (void* (*)(size_t))dlsym(RTLD_NEXT, "malloc");
    realCalloc = (void* (*)(size_t, size_t))dlsym(RTLD_NEXT, "calloc");
    realRealloc = (void* (*)(void*, size_t))dlsym(RTLD_NEXT, "realloc");
    resolving = 0;
}

void* malloc(size_t size) {
    resolve();
    if (!realMalloc) return bootstrapAlloc(size);
    /* Relaxed order is enough, since the counter guards no other data. */
    __atomic_add_fetch(&allocations, 1, __ATOMIC_RELAXED);
    return realMalloc(size);
}

void* calloc(size_t n, size_t size) {
    resolve();
    if (!realCalloc) {
        void* p = bootstrapAlloc(n * size);
        if (p) memset(p, 0, n * size);
        return p;
    }
    __atomic_add_fetch(&allocations, 1, __ATOMIC_RELAXED);
    return realCalloc(n, size);
}

void* realloc(void* p, size_t size) {
    resolve();
    __atomic_add_fetch(&allocations, 1, __ATOMIC_RELAXED);
    return realRealloc(p, size);
}

void free(void* p) {
    static void (*realFree)(void*);
    /* Pool pieces never came from the real allocator, so its free must not see them. */
    if ((char*)p >= bootstrap && (char*)p < bootstrap + sizeof bootstrap) return;
    if (!realFree) realFree = (void (*)(void*))dlsym(RTLD_NEXT, "free");
    realFree(p);
}

__attribute__((destructor)) static void report(void) {
    const char* path = getenv("EMBERFLOW_ALLOC_COUNT");
    if (!path) return;
    FILE* f = fopen(path, "w");
    if (!f) return;
    /* Read after fopen, so anything fopen allocates through these wrappers is counted. */
    fprintf(f, "%lu\n", allocations);
    fclose(f);
}

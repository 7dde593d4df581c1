/*
 * The tagged value that crosses the host boundary in arrays (record keys):
 * the C layout of the add-in's variant value, shared with the host so that
 * the host can read arrays of them. The add-in owns every value and its
 * text or list; the host only reads.
 *
 * The kind numbers are shared with the host and never change.
 */
#ifndef KW_VARIANT_H
#define KW_VARIANT_H

#include <stdint.h>

#include "kw_boundary.h"

#ifdef __cplusplus
extern "C" {
#endif

enum KW_VariantKind {
    KW_VARIANT_NULL = 0,
    KW_VARIANT_BOOL = 1,
    KW_VARIANT_INT = 2,
    KW_VARIANT_INT64 = 3,
    KW_VARIANT_DOUBLE = 4,
    KW_VARIANT_DATETIME = 5, /* days since 30 December 1899, time of day as fraction */
    KW_VARIANT_ASTRING = 6,  /* narrow text, UTF-8 */
    KW_VARIANT_WSTRING = 7,  /* wide text, UTF-16 */
    KW_VARIANT_VARIANTS = 8, /* a list of values, readable by the add-in only */
    KW_VARIANT_KIND_COUNT = 9
};

/* A text owned by the value: null with length 0 when empty, otherwise
 * Length units followed by a terminating zero. */
typedef struct KW_VariantAText {
    char* Text;
    int32_t Length; /* bytes */
} KW_VariantAText;

typedef struct KW_VariantWText {
    KW_WChar* Text;
    int32_t Length; /* UTF-16 code units */
} KW_VariantWText;

typedef struct KW_Variant {
    union {
        uint8_t Bool;    /* 0 or 1 */
        int32_t Int;
        int64_t Int64;
        double Double;   /* Double and DateTime */
        KW_VariantAText AString;
        KW_VariantWText WString;
        void* Variants;  /* the add-in's own list object; opaque to the host */
        uint8_t Raw[16];
    } Value;
    int32_t Kind;        /* a KW_VariantKind */
    int32_t Reserved;    /* zero */
    const void* Imp;     /* the add-in's implementation of the kind; opaque to the host */
} KW_Variant;

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* KW_VARIANT_H */

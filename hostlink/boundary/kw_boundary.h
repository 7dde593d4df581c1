/*
 * The host boundary: the record the host passes to the add-in's entry export,
 * the host's function table and the add-in's function table. Included by the
 * add-in and by the stand-in host, so both sides agree on the layout.
 *
 * Fields are declared in the order the host defines them. Pointers are
 * pointer-sized; handles, magic, version, class ids and the database
 * definition number stay 32-bit integers. Nobody reads these by byte offset.
 *
 * All functions use the platform's C calling convention.
 */
#ifndef KW_BOUNDARY_H
#define KW_BOUNDARY_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
typedef char16_t KW_WChar;
#else
#include <uchar.h>
typedef char16_t KW_WChar;
#endif

/* The host's wide string: a heap block of UTF-16 code units, NUL-terminated,
 * allocated and released only through KW_StrAlloc / KW_StrFree (both sides use
 * the same pair). A null string means the empty string. */
typedef KW_WChar* KW_HostString;

/* Allocates a host string holding a copy of `len` code units at `text`
 * (plus the terminating NUL). Answers null for len 0. */
KW_HostString KW_StrAlloc(const KW_WChar* text, size_t len);
/* Releases a host string; null is ignored. */
void KW_StrFree(KW_HostString s);
/* Number of code units before the NUL; 0 for null. */
size_t KW_StrLen(const KW_WChar* s);
/* Replaces *dst by a copy of text (releasing what it held). */
void KW_StrAssign(KW_HostString* dst, const KW_WChar* text, size_t len);

/* Interface tag and version exchanged in the handshake. */
#define KW_INTERFACE_MAGIC ((int32_t)0x53462B41)
#define KW_INTERFACE_VERSION ((int32_t)1100)
/* The add-in's database definition number, written by PLESO_RO. */
#define KW_ADDIN_DB_DEF_NO ((int32_t)11000)

struct KW_CAddInInit;

/* A class factory: makes a new object of the class for a 32-bit link handle
 * (0: the object asks the host for a link of its own). */
typedef void* (*KW_ClassFactory)(int32_t link);

/* Host function table, by position. */
typedef int32_t (*KW_HandshakeFn)(int32_t magic, int32_t version);
typedef void (*KW_RegisterClassFn)(struct KW_CAddInInit* record, const char* typeName,
                                   KW_ClassFactory factory);
typedef int32_t (*KW_GetClassIdFn)(struct KW_CAddInInit* record, const char* typeName);
typedef int32_t (*KW_RegisterAddInFn)(void* addIn, int32_t hostContext);
typedef void* (*KW_ResolveFn)(const char* className, const char* methodName);

typedef struct KW_CHostFunctions {
    KW_HandshakeFn Handshake;          /* 0 */
    KW_RegisterClassFn RegisterClass;  /* 1 */
    KW_GetClassIdFn GetClassId;        /* 2 */
    KW_RegisterAddInFn RegisterAddIn;  /* 3 */
    KW_ResolveFn Resolve;              /* 4 */
} KW_CHostFunctions;

/* Add-in function table: one lookup of a named add-in function. */
typedef void* (*KW_LookupExportFn)(const char* className, const char* methodName);

typedef struct KW_CAddInFunctions {
    KW_LookupExportFn LookupExport;
} KW_CAddInFunctions;

/* The host record. The host allocates and owns it. */
typedef struct KW_CAddInInit {
    uint8_t HostReserved[8];           /* belongs to the host, never touched */
    KW_HostString HostAppName;         /* read */
    int32_t HostContext;               /* read: opaque host value */
    KW_CHostFunctions* HostFunctions;  /* read */
    int32_t Magic;                     /* written: KW_INTERFACE_MAGIC */
    int32_t Version;                   /* written: KW_INTERFACE_VERSION */
    KW_HostString AddInName;           /* assigned (old value released) */
    void* AddIn;                       /* written: the add-in object */
    KW_CAddInFunctions* AddInFunctions;/* written */
    int32_t AddInDBDefNo;              /* written by PLESO_RO */
} KW_CAddInInit;

/* The host's device-detection handler, handed to a module's detection for
 * the duration of one call: report two values, report a found device or
 * tester by its link handle, ask the host. */
typedef struct KW_CDetectionHandlerTable {
    void (*ReportValues)(intptr_t a, intptr_t b); /* pointer-sized: may carry an address */
    void (*ReportDevice)(int32_t link);
    int32_t (*QueryHost)(void);
} KW_CDetectionHandlerTable;

/* The host's tester record that "ATester.GetTesterInfo" fills: three host
 * strings, one field the add-in leaves alone, four integers. */
typedef struct KW_CTesterRecord {
    KW_HostString Strings[3];
    void* HostReserved;
    int32_t Values[4];
} KW_CTesterRecord;

/* Host stream buffers ("AStdStreambuf"): read delivers at most `count` bytes
 * into `dest` and answers how many (0 at the end); the seeks answer the new
 * position or -1. Offsets and positions are 64-bit. Direction and mode are
 * the standard library's numeric values. */
typedef int32_t (*KW_StreambufReadFn)(int32_t link, void* dest, int32_t count);
typedef int64_t (*KW_StreambufSeekOffFn)(int32_t link, int64_t offset, int32_t direction, int32_t mode);
typedef int64_t (*KW_StreambufSeekPosFn)(int32_t link, int64_t position, int32_t mode);

/* The add-in's two entry exports. */
typedef void (*KW_PLESOFn)(KW_CAddInInit* record);
#define KW_ENTRY_EXPORT "PLESO"
#define KW_ENTRY_EXPORT_RO "PLESO_RO"

#ifdef __cplusplus
} /* extern "C" */

namespace KW {
using CAddInInit = ::KW_CAddInInit;
using CHostFunctions = ::KW_CHostFunctions;
using CAddInFunctions = ::KW_CAddInFunctions;
using HostString = ::KW_HostString;
using CDetectionHandlerTable = ::KW_CDetectionHandlerTable;
using CTesterRecord = ::KW_CTesterRecord;
}  // namespace KW
#endif

#endif /* KW_BOUNDARY_H */

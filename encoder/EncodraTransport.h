/* The seam below Encodra's report exchange: how the library finds, opens and talks to one HID
 * device. The library carries a hidapi (hidraw) implementation; a host process may carry another
 * one (the device simulator) by defining the C function
 *
 *     const EncodraTransport *EncodraSimTransport(void);
 *
 * Each search looks that name up with dlsym(RTLD_DEFAULT, ...), so the symbol only has to be in
 * the process (a test linked with libEncodraSim.so, or a demo run with LD_PRELOAD of it). An
 * ordinary host does not define it and gets hidapi. */
#ifndef ENCODRA_TRANSPORT_H
#define ENCODRA_TRANSPORT_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

#define ENCODRA_TRANSPORT_VERSION 1u

typedef struct EncodraDeviceInfo {
    unsigned short vendorId;
    unsigned short productId;
    const char *path; /* valid during the visit only */
} EncodraDeviceInfo;

/* Returns nonzero to stop the enumeration. */
typedef int (*EncodraVisitFn)(void *context, const EncodraDeviceInfo *info);

typedef struct EncodraTransport {
    unsigned version; /* ENCODRA_TRANSPORT_VERSION */
    /* Visits the present HID devices in enumeration order; no lock of the transport is held
     * while `visit` runs, so it may call `open`. */
    void (*enumerate)(void *context, EncodraVisitFn visit);
    /* Opens the device for reading and writing; NULL on failure. */
    void *(*open)(const char *path);
    /* Report lengths as the device declares them, both counting the report-ID byte. */
    void (*reportLengths)(void *channel, unsigned short *inputLength, unsigned short *outputLength);
    /* Sends one output report (byte 0 is the report ID); bytes sent or -1. */
    int (*write)(void *channel, const unsigned char *report, size_t length);
    /* Takes one input report if one is already there, without waiting; byte 0 of the result is
     * the report ID. Bytes read, 0 when none is ready, -1 on error. */
    int (*readNow)(void *channel, unsigned char *report, size_t length);
    void (*close)(void *channel);
} EncodraTransport;

#ifdef __cplusplus
}
#endif

#endif

#pragma once
// The fixed record the kind-0 reader library fills: single-byte text in the system code page
// (GB18030 here), each field padded with blanks or NULs. Plain C layout, shared with the
// stand-in library of the tests.

struct TIDCardData {
    char name[32];
    char sex[6]; // the card's gender code
    char nation[20]; // nation code
    char born[18]; // YYYYMMDD
    char address[72];
    char IDcardno[38];
    char grantdept[32];
    char UserLifeBegin[18];
    char UserLifeEnd[18];
    char reserved[38];
    char PhotoFileName[255]; // the photo file the library left
};

static_assert(sizeof(TIDCardData) == 547, "the record layout of the kind-0 library");

// The kind-0 entry points as the adapter calls them.
extern "C" {
typedef int (*TSyn_FindReader)(void);
typedef int (*TSyn_OpenPort)(int port);
typedef int (*TSyn_ClosePort)(int port);
typedef int (*TSyn_SetMaxRFByte)(int port, unsigned char maxBytes, int ifOpen);
typedef int (*TSyn_StartFindIDCard)(int port, unsigned char *buffer, int ifOpen);
typedef int (*TSyn_SelectIDCard)(int port, unsigned char *buffer, int ifOpen);
typedef int (*TSyn_ReadMsg)(int port, int ifOpen, TIDCardData *data);

// The kind-1 entry points.
typedef int (*TCVR_InitComm)(int port);
typedef int (*TCVR_CloseComm)(void);
typedef int (*TCVR_Authenticate)(void);
typedef int (*TCVR_Read_Content)(int active);
typedef int (*TGetManuID)(char *buffer);
}

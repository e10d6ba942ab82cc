/* The functions Vantid takes from the reader SDK and the photo decoder, resolved by name.
 * The stand-ins under standin/ implement the same signatures. */
#ifndef VANTID_SDK_H
#define VANTID_SDK_H

#ifdef __cplusplus
extern "C" {
#endif

enum {
    SDT_OK = 0x90, /* most commands */
    SDT_NO_NEW_ADDRESS = 0x91, /* SDT_ReadNewAppMsg: the card has no additional address */
    SDT_CARD_FOUND = 0x9F /* SDT_StartFindIDCard */
};

typedef int (*TSdtOpenPort)(int port);
typedef int (*TSdtClosePort)(int port);
typedef int (*TSdtGetSAMStatus)(int port, int ifOpen);
typedef int (*TSdtGetSAMID)(int port, unsigned char *samId, int ifOpen);
typedef int (*TSdtGetSAMIDToStr)(int port, char *samId, int ifOpen);
typedef int (*TSdtStartFindIDCard)(int port, unsigned char *manageInfo, int ifOpen);
typedef int (*TSdtSelectIDCard)(int port, unsigned char *manageInfo, int ifOpen);
typedef int (*TSdtReadBaseMsg)(int port, unsigned char *text, unsigned int *textLength, unsigned char *photo,
                               unsigned int *photoLength, int ifOpen);
typedef int (*TSdtReadBaseFPMsg)(int port, unsigned char *text, unsigned int *textLength,
                                 unsigned char *photo, unsigned int *photoLength, unsigned char *fingerprint,
                                 unsigned int *fingerprintLength, int ifOpen);
typedef int (*TSdtReadNewAppMsg)(int port, unsigned char *message, unsigned int *length, int ifOpen);
/* Decodes the .wlt file at path into a BMP of the same name with the extension .bmp; 1 on success. */
typedef int (*TGetBmp)(const char *wltPath, int interfaceKind);

#ifdef __cplusplus
}
#endif

#endif

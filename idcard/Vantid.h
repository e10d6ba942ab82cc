/* Vantid: reads resident identity cards on a SAM reader and answers field queries from the card
 * read last. Text comes back as NUL-terminated GBK; the caller's buffers must hold the longest
 * field (70 bytes plus the terminator) or the photo asked for.
 * Results: 0 success, an SDK code passed through, -1 bad argument, -2 file, decoder or
 * installation failure, 65 no card read yet. One thread at a time; one reader per process. */
#ifndef VANTID_H
#define VANTID_H

#ifdef __cplusplus
extern "C" {
#endif

#if defined(VANTID_BUILDING)
#define VANTID_API __attribute__((visibility("default")))
#else
#define VANTID_API
#endif

VANTID_API int ReaderOpen(void);
VANTID_API int ReaderClose(void);
VANTID_API int GetSAMStatus(void);
VANTID_API int GetSAMID(unsigned char *samId /* out, 16 bytes */);
VANTID_API int GetSAMIDToStr(char *samId /* out, text */);
VANTID_API int ReadIDCard(void);
VANTID_API int ReadIDCardWithFP(void);

VANTID_API int QueryName(char *text);
VANTID_API int QueryGender(char *text);
VANTID_API int QueryGenderID(char *text);
VANTID_API int QueryNation(char *text);
VANTID_API int QueryNationID(char *text);
VANTID_API int QueryBirthDate(char *text);
VANTID_API int QueryAddress(char *text);
VANTID_API int QueryIDNumber(char *text);
VANTID_API int QuerySignOrgan(char *text);
VANTID_API int QueryBeginTerm(char *text);
VANTID_API int QueryValidTerm(char *text);
VANTID_API int QueryNewAddress(char *text);

/* path: absolute, ending in ".bmp", at least 8 characters; the .wlt file stays beside it. */
VANTID_API int QueryPhotoFile(const char *path);
/* bmp: at least VANTID_PHOTO_BUFFER_SIZE bytes; a larger photo gives -2 and nothing is copied. */
#define VANTID_PHOTO_BUFFER_SIZE 51200
VANTID_API int QueryPhotoBuffer(unsigned char *bmp, int *length);
VANTID_API int QueryPhotoBase64(char *text);
VANTID_API int QueryPhotoJpgBase64(char *text);

#ifdef __cplusplus
}
#endif

#endif

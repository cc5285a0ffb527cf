// Percent-encoding of one URL path segment, keeping only RFC 3986's unreserved characters.

/** Encodes `text` as UTF-8 with every byte outside A-Z a-z 0-9 - . _ ~ written as %XX (upper case). */
export function encodePathSegment(text: string): string {
  // encodeURIComponent leaves ! ' ( ) * alone; they are not unreserved, so encode them as well.
  return encodeURIComponent(text).replace(
    /[!'()*]/g,
    (c) => `%${c.charCodeAt(0).toString(16).toUpperCase()}`,
  );
}

// Colour maths for the wide-gamut restatements of the palette: sRGB hex to display-p3 and to
// CIE Lab (D50, Bradford-adapted), the way CSS Color 4 defines both.

/** @typedef {[number, number, number]} Vec3 */
/** @typedef {[Vec3, Vec3, Vec3]} Mat3 */

/**
 * @param {Mat3} m
 * @param {Vec3} v
 * @returns {Vec3}
 */
function mul(m, v) {
  return [
    m[0][0] * v[0] + m[0][1] * v[1] + m[0][2] * v[2],
    m[1][0] * v[0] + m[1][1] * v[1] + m[1][2] * v[2],
    m[2][0] * v[0] + m[2][1] * v[1] + m[2][2] * v[2],
  ];
}

/**
 * @param {Mat3} a
 * @param {Mat3} b
 * @returns {Mat3}
 */
function mulMat(a, b) {
  /** @type {(i: number) => Vec3} */
  const row = (i) => [
    a[i][0] * b[0][0] + a[i][1] * b[1][0] + a[i][2] * b[2][0],
    a[i][0] * b[0][1] + a[i][1] * b[1][1] + a[i][2] * b[2][1],
    a[i][0] * b[0][2] + a[i][1] * b[1][2] + a[i][2] * b[2][2],
  ];
  return [row(0), row(1), row(2)];
}

/**
 * @param {Mat3} m
 * @returns {Mat3}
 */
function invert(m) {
  const [[a, b, c], [d, e, f], [g, h, i]] = m;
  const A = e * i - f * h;
  const B = -(d * i - f * g);
  const C = d * h - e * g;
  const det = a * A + b * B + c * C;
  return [
    [A / det, -(b * i - c * h) / det, (b * f - c * e) / det],
    [B / det, (a * i - c * g) / det, -(a * f - c * d) / det],
    [C / det, -(a * h - b * g) / det, (a * e - b * d) / det],
  ];
}

/**
 * XYZ of a chromaticity (x, y) with luminance 1.
 * @param {number} x
 * @param {number} y
 * @returns {Vec3}
 */
function xyToXYZ(x, y) {
  return [x / y, 1, (1 - x - y) / y];
}

export const D65 = xyToXYZ(0.3127, 0.329);
export const D50 = xyToXYZ(0.3457, 0.3585);

/**
 * The linear-RGB to XYZ matrix of an RGB space given by its primaries and white point.
 * @param {[number, number][]} primaries red, green, blue chromaticities
 * @param {Vec3} white
 * @returns {Mat3}
 */
function rgbToXyzMatrix(primaries, white) {
  const cols = primaries.map(([x, y]) => xyToXYZ(x, y));
  /** @type {Mat3} */
  const p = [
    [cols[0][0], cols[1][0], cols[2][0]],
    [cols[0][1], cols[1][1], cols[2][1]],
    [cols[0][2], cols[1][2], cols[2][2]],
  ];
  const s = mul(invert(p), white);
  return [
    [p[0][0] * s[0], p[0][1] * s[1], p[0][2] * s[2]],
    [p[1][0] * s[0], p[1][1] * s[1], p[1][2] * s[2]],
    [p[2][0] * s[0], p[2][1] * s[1], p[2][2] * s[2]],
  ];
}

const SRGB_TO_XYZ = rgbToXyzMatrix(
  [
    [0.64, 0.33],
    [0.3, 0.6],
    [0.15, 0.06],
  ],
  D65,
);
const P3_TO_XYZ = rgbToXyzMatrix(
  [
    [0.68, 0.32],
    [0.265, 0.69],
    [0.15, 0.06],
  ],
  D65,
);
const XYZ_TO_P3 = invert(P3_TO_XYZ);

/** @type {Mat3} */
const BRADFORD = [
  [0.8951, 0.2664, -0.1614],
  [-0.7502, 1.7135, 0.0367],
  [0.0389, -0.0685, 1.0296],
];

/**
 * Chromatic adaptation matrix from one white to another (Bradford cone response).
 * @param {Vec3} from
 * @param {Vec3} to
 * @returns {Mat3}
 */
function adaptation(from, to) {
  const a = mul(BRADFORD, from);
  const b = mul(BRADFORD, to);
  /** @type {Mat3} */
  const scale = [
    [b[0] / a[0], 0, 0],
    [0, b[1] / a[1], 0],
    [0, 0, b[2] / a[2]],
  ];
  return mulMat(invert(BRADFORD), mulMat(scale, BRADFORD));
}

const D65_TO_D50 = adaptation(D65, D50);

/**
 * Parses #rgb, #rrggbb (and the forms with alpha, alpha ignored) into 0..1 channels.
 * @param {string} hex
 * @returns {Vec3}
 */
export function parseHex(hex) {
  const m = /^#([0-9a-f]{3,4}|[0-9a-f]{6}|[0-9a-f]{8})$/i.exec(hex.trim());
  if (!m) throw new Error(`not a hex colour: ${hex}`);
  let h = m[1];
  if (h.length <= 4) h = [...h].map((c) => c + c).join('');
  /** @param {number} i */
  const channel = (i) => parseInt(h.slice(i, i + 2), 16) / 255;
  return [channel(0), channel(2), channel(4)];
}

/** @param {number} c */
function toLinear(c) {
  const a = Math.abs(c);
  return a <= 0.04045 ? c / 12.92 : Math.sign(c) * ((a + 0.055) / 1.055) ** 2.4;
}

/** @param {number} c */
function fromLinear(c) {
  const a = Math.abs(c);
  return a <= 0.0031308 ? c * 12.92 : Math.sign(c) * (1.055 * a ** (1 / 2.4) - 0.055);
}

/**
 * @param {string} hex
 * @returns {Vec3} XYZ relative to D65, Y of white = 1
 */
export function hexToXyzD65(hex) {
  const rgb = /** @type {Vec3} */ (parseHex(hex).map(toLinear));
  return mul(SRGB_TO_XYZ, rgb);
}

/**
 * @param {string} hex
 * @returns {Vec3} display-p3 channels, 0..1 for colours inside the gamut
 */
export function hexToP3(hex) {
  const lin = mul(XYZ_TO_P3, hexToXyzD65(hex));
  return /** @type {Vec3} */ (lin.map(fromLinear));
}

/**
 * @param {string} hex
 * @returns {Vec3} CIE L*, a*, b* (D50)
 */
export function hexToLab(hex) {
  const xyz = mul(D65_TO_D50, hexToXyzD65(hex));
  const eps = 216 / 24389;
  const kappa = 24389 / 27;
  const f = xyz.map((v, i) => {
    const t = v / D50[i];
    return t > eps ? Math.cbrt(t) : (kappa * t + 16) / 116;
  });
  return [116 * f[1] - 16, 500 * (f[0] - f[1]), 200 * (f[1] - f[2])];
}

const XYZ_TO_SRGB = invert(SRGB_TO_XYZ);
const D50_TO_D65 = invert(D65_TO_D50);

/**
 * @param {Vec3} xyz XYZ relative to D65
 * @returns {Vec3} sRGB channels, 0..1 inside the gamut
 */
function xyzD65ToSrgb(xyz) {
  return /** @type {Vec3} */ (mul(XYZ_TO_SRGB, xyz).map(fromLinear));
}

/**
 * The way back from display-p3, for checking restatements against their hex values.
 * @param {Vec3} p3
 * @returns {Vec3}
 */
export function p3ToSrgb(p3) {
  const lin = /** @type {Vec3} */ (p3.map(toLinear));
  return xyzD65ToSrgb(mul(P3_TO_XYZ, lin));
}

/**
 * The way back from CIE Lab (D50).
 * @param {Vec3} lab
 * @returns {Vec3}
 */
export function labToSrgb([l, a, b]) {
  const eps = 216 / 24389;
  const kappa = 24389 / 27;
  const fy = (l + 16) / 116;
  const fx = fy + a / 500;
  const fz = fy - b / 200;
  /** @param {number} f */
  const inv = (f) => (f ** 3 > eps ? f ** 3 : (116 * f - 16) / kappa);
  const y = l > kappa * eps ? fy ** 3 : l / kappa;
  /** @type {Vec3} */
  const xyz = [inv(fx) * D50[0], y * D50[1], inv(fz) * D50[2]];
  return xyzD65ToSrgb(mul(D50_TO_D65, xyz));
}

/**
 * Shortest decimal text of a number with at most `digits` decimals ("-0" becomes "0").
 * @param {number} n
 * @param {number} digits
 */
function num(n, digits) {
  const s = String(Number(n.toFixed(digits)));
  return s === '-0' ? '0' : s;
}

/** @param {string} hex */
export function p3Text(hex) {
  return `color(display-p3 ${hexToP3(hex)
    .map((c) => num(c, 4))
    .join(' ')})`;
}

/** @param {string} hex */
export function labText(hex) {
  const [l, a, b] = hexToLab(hex);
  return `lab(${num(l, 2)}% ${num(a, 2)} ${num(b, 2)})`;
}

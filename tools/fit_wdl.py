#!/usr/bin/env python3
"""Fits the win/draw/loss model of UCI_ShowWDL to self-play positions.

    gunzip -c ../selfplay-round2.fen.gz | tools/fit_wdl.py

Reads the lines tools/selfplay_data.sh writes (result, FEN, " # ", game id,
search score from White's side) and fits, by maximum likelihood,

    win  = 1 / (1 + exp((a - score) / b))
    loss = 1 / (1 + exp((a + score) / b))
    draw = 1 - win - loss

with a and b straight lines in the material on the board (pawn 1, knight and
bishop 3, rook 5, queen 9, both sides, within 10 and 78) divided by 78; the
fit counts results in bins of 10 centipawns and 4 units of material. The
games tavrik-fit holds out (the same mix of the game id) are left out of the
fit and measured: the mean log loss against the fitted model and against the
result rates alone, and by band of score the predicted and the seen rates.
Prints the four numbers for src/search/wdl.cpp.
"""
import math
import sys

MATERIAL = {'p': 1, 'n': 3, 'b': 3, 'r': 5, 'q': 9}
MATERIAL_LOW, MATERIAL_HIGH = 10, 78
SCORE_CAP = 2000  # scores beyond count as this
SCORE_BIN = 10
MATERIAL_BIN = 4
MASK = (1 << 64) - 1


def held_out(game):
    """tavrik-fit's split: a tenth of the games by a fixed mix of the id."""
    x = (game + 0x9e3779b97f4a7c15) & MASK
    x = ((x ^ (x >> 30)) * 0xbf58476d1ce4e5b9) & MASK
    x = ((x ^ (x >> 27)) * 0x94d049bb133111eb) & MASK
    return (x ^ (x >> 31)) % 10 == 9


def material_of(placement):
    m = sum(MATERIAL.get(c.lower(), 0) for c in placement)
    return min(max(m, MATERIAL_LOW), MATERIAL_HIGH)


def read_bins(lines):
    """Counts of results by (score bin, material), for the fit and the held-out games."""
    fit, test = {}, {}
    for line in lines:
        head, _, tail = line.partition(' # ')
        if not tail:
            continue
        game, score = tail.split()[:2]
        result = {'1': 0, '=': 1, '0': 2}[head[0]]
        score = max(-SCORE_CAP, min(SCORE_CAP, int(score)))
        material = material_of(head[2:].split()[0])
        key = (score // SCORE_BIN * SCORE_BIN + SCORE_BIN // 2, material // MATERIAL_BIN * MATERIAL_BIN + MATERIAL_BIN // 2)
        bins = test if held_out(int(game)) else fit
        counts = bins.setdefault(key, [0, 0, 0])
        counts[result] += 1
    return fit, test


def logistic(x):
    if x < -500:
        return 0.0
    return 1.0 / (1.0 + math.exp(-x))


def model(params, score, material):
    a0, a1, b0, b1 = params
    t = material / MATERIAL_HIGH
    a, b = a0 + a1 * t, max(b0 + b1 * t, 1.0)
    win = logistic((score - a) / b)
    loss = logistic((-score - a) / b)
    return win, max(1.0 - win - loss, 0.0), loss


def log_loss(params, bins):
    total, count = 0.0, 0
    for (score, material), counts in bins.items():
        probabilities = model(params, score, material)
        for n, p in zip(counts, probabilities):
            if n:
                total -= n * math.log(max(p, 1e-12))
                count += n
    return total / max(count, 1)


def nelder_mead(f, start, step, iterations=300):
    points = [list(start)]
    for i in range(len(start)):
        p = list(start)
        p[i] += step[i]
        points.append(p)
    values = [f(p) for p in points]
    for _ in range(iterations):
        order = sorted(range(len(points)), key=lambda i: values[i])
        points = [points[i] for i in order]
        values = [values[i] for i in order]
        centre = [sum(p[k] for p in points[:-1]) / (len(points) - 1) for k in range(len(start))]
        worst = points[-1]

        def towards(factor):
            return [c + factor * (w - c) for c, w in zip(centre, worst)]

        reflected = towards(-1)
        fr = f(reflected)
        if fr < values[0]:
            expanded = towards(-2)
            fe = f(expanded)
            points[-1], values[-1] = (expanded, fe) if fe < fr else (reflected, fr)
        elif fr < values[-2]:
            points[-1], values[-1] = reflected, fr
        else:
            contracted = towards(0.5)
            fc = f(contracted)
            if fc < values[-1]:
                points[-1], values[-1] = contracted, fc
            else:
                best = points[0]
                points = [best] + [[b + 0.5 * (p - b) for b, p in zip(best, q)] for q in points[1:]]
                values = [values[0]] + [f(p) for p in points[1:]]
    best = min(range(len(points)), key=lambda i: values[i])
    return points[best], values[best]


def calibration(params, bins):
    bands = [(-SCORE_CAP, -400), (-400, -200), (-200, -100), (-100, -50), (-50, -15), (-15, 15), (15, 50),
             (50, 100), (100, 200), (200, 400), (400, SCORE_CAP + 1)]
    print('score band      positions  predicted W/D/L (per mille)  seen W/D/L (per mille)')
    for low, high in bands:
        n = 0
        predicted = [0.0, 0.0, 0.0]
        seen = [0, 0, 0]
        for (score, material), counts in bins.items():
            if not low <= score < high:
                continue
            k = sum(counts)
            n += k
            for i, p in enumerate(model(params, score, material)):
                predicted[i] += k * p
                seen[i] += counts[i]
        if n:
            print('[%5d, %5d) %10d  %4.0f %4.0f %4.0f              %4.0f %4.0f %4.0f' %
                  (low, high, n, *(1000 * p / n for p in predicted), *(1000 * s / n for s in seen)))


def main():
    fit, test = read_bins(sys.stdin)
    positions = sum(sum(c) for c in fit.values())
    print('positions: %d fitted, %d held out' % (positions, sum(sum(c) for c in test.values())))
    params, loss = nelder_mead(lambda p: log_loss(p, fit), [100.0, 100.0, 60.0, 40.0], [40.0, 40.0, 20.0, 20.0])
    params, loss = nelder_mead(lambda p: log_loss(p, fit), params, [10.0, 10.0, 5.0, 5.0])
    totals = [sum(c[i] for c in test.values()) for i in range(3)]
    n = sum(totals)
    rates = [t / n for t in totals]
    base = -sum(t * math.log(r) for t, r in zip(totals, rates) if t) / n
    print('a = %.2f + %.2f * m, b = %.2f + %.2f * m (m = material / 78)' % tuple(params))
    print('mean log loss: fitted %.4f; held out %.4f, against %.4f from the result rates alone' %
          (loss, log_loss(params, test), base))
    calibration(params, test)


if __name__ == '__main__':
    main()
